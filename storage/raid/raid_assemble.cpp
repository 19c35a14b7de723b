// Assembles an md array from its members with the RAID tool, started even when degraded. Returns 0 once the
// command has run (its result is not looked at), -1 for a bad request.
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"

extern "C" int ZUVORAIDAssemble(const RAID_ASSEMBLE_REQ *pReq)
{
    using zuvo::platform::Log;
    if (pReq == nullptr || pReq->szPath == nullptr || pReq->pMembers == nullptr || pReq->pMembers->nItem <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // An empty UUID is no criterion: as an option it would take the next word for the UUID.
    bool uuid = pReq->szUUID != nullptr && pReq->szUUID[0] != '\0';
    std::vector<std::string> args{"/sbin/mdadm", pReq->szPath, "-A"};
    std::string text = std::string("/sbin/mdadm ") + pReq->szPath + " -A " + (pReq->force ? "-f" : "") + " " +
                       (uuid ? std::string("-u ") + pReq->szUUID : "") + " --run";
    if (pReq->force) {
        args.emplace_back("-f");
    }
    if (uuid) {
        args.emplace_back("-u");
        args.emplace_back(pReq->szUUID);
    }
    args.emplace_back("--run");
    for (int i = 0; i < pReq->pMembers->nItem; ++i) {
        args.emplace_back(ZUVLCSzListGet(pReq->pMembers, i));
        text += " " + args.back();
    }
    text += " > /dev/null 2>&1";
    Log(LOG_DEBUG, "%s:%d Do cmd: '%s'", __FILE_NAME__, __LINE__, text.c_str());
    zuvo::storage::raid::RunTool(args);
    return 0;
}

// Assembles an array from the path, UUID and members of its record. Returns 0 (a failed assembly is only
// logged), -1 for NULL or when no member list could be made.
#include <memory>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDAssembleByInfo(const RAID_INFO *pInfo)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(64);
    if (list == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    std::unique_ptr<ZUVLSZLIST *, void (*)(ZUVLSZLIST **)> hold(&list, [](ZUVLSZLIST **p) { ZUVLCSzListFree(*p); });
    for (const RAID_DISK *d = pInfo->pDisks; d != nullptr; d = d->next) {
        if (ZUVLCSzListPush(&list, d->szPath) < 0) {
            Log(LOG_ERR, "%s:%d Failed to allocate, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
            return -1;
        }
    }
    RAID_ASSEMBLE_REQ req{pInfo->szPath, pInfo->szUUID, 0, 0, list};
    if (ZUVORAIDAssemble(&req) != 0) {
        Log(LOG_ERR, "%s:%d Failed to assemble %s", __FILE_NAME__, __LINE__, pInfo->szPath);
    }
    return 0;
}

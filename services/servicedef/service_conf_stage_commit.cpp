// Moves every chosen copy over its live path; the first failure ends the commit, later areas staying as they
// were. Each live area is first renamed aside ("<live>.old.<pid>") and removed only once its copy is in
// place, so a move that fails puts the live area back instead of losing it. Returns 0; -1 (0x0D00 for a bad
// request, 0x2800 when the live area could not be set aside or put back, else the mover's code).
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "services/servicedef/service_conf_stage.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

namespace {

int CommitArea(const StageArea &area)
{
    const std::string aside = area.live + ".old." + std::to_string(getpid());
    if (ZUVOServiceConfDirRemove(aside.c_str()) != 0) {
        return -1;
    }
    struct stat st {};
    const bool hadLive = lstat(area.live.c_str(), &st) == 0;
    if (hadLive && rename(area.live.c_str(), aside.c_str()) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        zuvo::platform::Log(LOG_ERR, "%s:%d rename %s to %s failed: %m", __FILE_NAME__, __LINE__, area.live.c_str(),
                            aside.c_str());
        return -1;
    }
    if (ZUVOServiceConfPathCopy(area.copy.c_str(), area.live.c_str(), 1) != 0) {
        if (hadLive && rename(aside.c_str(), area.live.c_str()) != 0) {
            // The live area stays whole under the set-aside name, which the log line gives.
            zuvo::platform::Log(LOG_ERR, "%s:%d rename %s back to %s failed: %m", __FILE_NAME__, __LINE__,
                                aside.c_str(), area.live.c_str());
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        }
        return -1;
    }
    (void)ZUVOServiceConfDirRemove(aside.c_str());
    return 0;
}

} // namespace

int ZUVOServiceConfStageCommit(const ZUVO_SERVICE_CONF_SET_REQ *pReq)
{
    std::vector<StageArea> areas;
    if (!StageAreas(pReq, &areas)) {
        return -1;
    }
    for (const StageArea &area : areas) {
        if (CommitArea(area) != 0) {
            return -1;
        }
    }
    return 0;
}

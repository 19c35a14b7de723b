// Replaces the target folder or file by the source: the target is removed first, then the source is moved
// ("/bin/mv -f") or copied ("/bin/cp -rf") in its place, so a folder never lands inside an old one. Returns
// 0; -1 with 0x0D00, 0x0200, 0x0600 (the source is neither a folder nor a regular file), or when the old
// target could not be removed or a command could not be run or exited non-zero (0x2A00); what such a
// command left at the target is removed, since a half-made copy must never pass for the area it was made
// from.
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;
using zuvo::platform::Log;

int ZUVOServiceConfPathCopy(const char *szSource, const char *szTarget, int fMove)
{
    if (szSource == nullptr || szTarget == nullptr || szSource[0] == '\0' || szTarget[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string source(TrimBlanks(szSource));
    const std::string target(TrimBlanks(szTarget));
    if (source.empty() || target.empty()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st {};
    if (stat(source.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_BAD_SOURCE);
        Log(LOG_ERR, "%s:%d Source path is not valid (src path: %s)" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            source.c_str(), ZUVLC_ERR_ARGS);
        return -1;
    }
    if (S_ISREG(st.st_mode) && target.back() == '/') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d source/target must both be folder or file" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    // A target left in place would take the copy inside it ("cp -rf" into an existing folder) and pass for
    // the replaced area.
    if (ZUVOServiceConfDirRemove(target.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rm -rf %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, target.c_str(),
            ZUVLC_ERR_ARGS);
        return -1;
    }
    const int status = fMove ? ZUVLCProcExec("/bin/mv", "-f", source.c_str(), target.c_str(), nullptr)
                             : ZUVLCProcExec("/bin/cp", "-rf", source.c_str(), target.c_str(), nullptr);
    if (status == 0) {
        return 0;
    }
    if (status > 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
    }
    Log(LOG_ERR, fMove ? "%s:%d Failed to mv -f %s %s" ZUVLC_ERR_FMT : "%s:%d Failed to cp -rf %s %s" ZUVLC_ERR_FMT,
        __FILE_NAME__, __LINE__, source.c_str(), target.c_str(), ZUVLC_ERR_ARGS);
    (void)ZUVOServiceConfDirRemove(target.c_str());
    return -1;
}

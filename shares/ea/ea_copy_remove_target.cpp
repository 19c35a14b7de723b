#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

// Prepares the destination's metadata folder and returns its path in szBuf: layout 1 makes sure the "@eaDir"
// folder beside szPath exists; layout 0 gives szPath an empty per-file folder, removing an old one first.
// A link planted in place of either folder is refused, so that nothing is removed or written through it.
// Returns 0; -1 (0x0D00, a path that does not fit, 0x3C00 a folder not made or not a real folder, 0x3900).
extern "C" int EACopyRemoveTarget(int layout, const char *szPath, char *szBuf, int cbBuf)
{
    using namespace zuvo::shares::ea;
    if (szPath == nullptr || szBuf == nullptr || cbBuf <= 0 || (layout != 0 && layout != 1)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char eaDir[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEADirPath(1, szPath, eaDir, sizeof(eaDir)) != 0 ||
        ZUVOEADirPath(layout == 0 ? ZUVO_EA_TYPE_FOLDER : 1, szPath, szBuf, cbBuf) != 0) {
        return -1;
    }
    if (ZUVOEAMkdir(0, eaDir) != 0) {
        return -1;
    }
    if (!IsPlainDir(eaDir)) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    if (layout == 1) {
        return 0;
    }
    struct stat st;
    if (::lstat(szBuf, &st) == 0 && RunTool("/bin/rm", "-rf", szBuf) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
        return -1;
    }
    if (ZUVOEAMkdir(0, szBuf) != 0) {
        return -1;
    }
    if (!IsPlainDir(szBuf)) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    return 0;
}

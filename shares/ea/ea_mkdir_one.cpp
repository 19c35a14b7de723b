#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"
#include "zuvostorage/fs.h"

namespace {

constexpr int kFsHfsPlus = 6;
constexpr unsigned char kFinderInvisible = 0x40;

} // namespace

// Creates one metadata folder (mode 0777) and gives it the appliance's access rules: the ACL tool's rule for
// "@eaDir" folders and, on HFS+, the Finder's invisible flag. An existing folder is left as it is.
// Returns 0; -1 (0x0D00, 0x3C00 mkdir failed, 0x2A00 chmod, the tool or the Finder flag failed).
extern "C" int EAMkdirOne(const char *szEADirPath)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szEADirPath, "((void *)0) != szEADirPath", -1);
    if (::mkdir(szEADirPath, 0777) != 0) {
        if (errno == EEXIST) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    if (::chmod(szEADirPath, 0777) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (ZUVLCProcExec("/usr/zuvo/bin/zuvoacltool", "-set-eadir-acl", szEADirPath, nullptr, nullptr) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (ZUVOGetFSType(szEADirPath, 0) == kFsHfsPlus) {
        unsigned char info[ZUVO_EAS_FINDER_INFO_SIZE] = {};
        info[8] = kFinderInvisible;
        if (ZUVOEAXattrSet(szEADirPath, ZUVO_EA_FINDER_INFO_XATTR, info, sizeof(info), 0) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
    }
    return 0;
}

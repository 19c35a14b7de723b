#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"
#include "zuvostorage/fs.h"

namespace {

constexpr int kFsHfsPlus = 6;
constexpr unsigned char kFinderInvisible = 0x40;

} // namespace

// Creates one metadata folder (mode 0777) and gives it the appliance's access rules: the ACL tool's rule for
// "@eaDir" folders and, on HFS+, the Finder's invisible flag. An existing folder is left as it is; anything
// else at the name fails with 0x3C00.
// The folder lies in a folder every user may write, so between the mkdir and the rules its name may come to
// stand for something else: the rules go only to the folder that is open, and only when it is root's own.
// Returns 0; -1 (0x0D00, 0x3C00 mkdir failed or the name no longer holds the new folder, 0x2A00 chmod, the
// tool or the Finder flag failed).
extern "C" int EAMkdirOne(const char *szEADirPath)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szEADirPath, "((void *)0) != szEADirPath", -1);
    if (::mkdir(szEADirPath, 0777) != 0) {
        // What a user put at the name beforehand (a link to a folder of root's, say) is no metadata folder:
        // the caller would create its side files through it.
        struct stat st;
        if (errno == EEXIST && ::lstat(szEADirPath, &st) == 0 && S_ISDIR(st.st_mode)) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceEaMkdirMade, szEADirPath);
    zuvo::core::UniqueFd fd(::open(szEADirPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_MKDIR);
        return -1;
    }
    if (::fchmod(fd.get(), 0777) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    // The tool takes a path: the descriptor's name in /proc names this very folder. It is this process's
    // name, not "self", since the child's own descriptors above 2 close when it starts.
    const std::string opened = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd.get());
    if (ZUVLCProcExec("/usr/zuvo/bin/zuvoacltool", "-set-eadir-acl", opened.c_str(), nullptr, nullptr) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (ZUVOGetFSType(szEADirPath, 0) == kFsHfsPlus) {
        unsigned char info[ZUVO_EAS_FINDER_INFO_SIZE] = {};
        info[8] = kFinderInvisible;
        if (ZUVOEAXattrSet(opened.c_str(), ZUVO_EA_FINDER_INFO_XATTR, info, sizeof(info), 0) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
    }
    return 0;
}

// Removes a VG's device-mapper nodes ("/dev/mapper/vg<N>-*", not those of vg<N>0) and its "/dev" folder.
// Steps that fail are logged and the rest go on, so that as much of a broken pool as possible is cleared.
// Returns 0, or -1 for a NULL path, a path that is no VG path, or when the folder could not be removed.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMRemoveDev(const char *szVGPath)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    if (std::strncmp(szVGPath, "/dev/vg", 7) != 0) {
        return 0;
    }
    LVM_VG_PATH path{};
    if (ZUVOLVMPathParse(szVGPath, &path) != 0) {
        Log(LOG_ERR, "%s:%d Failed to parse '%s'", __FILE_NAME__, __LINE__, szVGPath);
    } else if (DIR *dir = opendir("/dev/mapper")) {
        std::string prefix = std::string(path.szVGName) + "-";
        std::vector<std::string> names;
        while (dirent *e = readdir(dir)) {
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) {
                names.emplace_back(e->d_name);
            }
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string &name : names) {
            LvmRun({"/sbin/dmsetup", "remove", name}, &text);
            LvmRun({"/bin/rm", "-f", "/dev/mapper/" + name}, &text);
        }
    } else {
        Log(LOG_ERR, "%s:%d Failed to opendir %s, errno=%m", __FILE_NAME__, __LINE__, "/dev/mapper");
    }
    // Only a whole VG folder is removed: an LV path or anything with ".." in it is not.
    if (!LvmIsVGPath(szVGPath)) {
        Log(LOG_ERR, "%s:%d Failed to rm -rf '%s'", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    std::string text;
    if (LvmRun({"/bin/rm", "-rf", szVGPath}, &text) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rm -rf '%s'", __FILE_NAME__, __LINE__, szVGPath);
        return -1;
    }
    return 0;
}

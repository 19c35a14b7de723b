// Removes the ISO, UDF and network (CIFS) mounts at a folder, in mode 1 also those below it, with the
// appliance's mount tool "/usr/zuvo/bin/zuvomount --remove <mount point>", in the order of the mount table.
// Returns 0 (also when the mask holds none of those types), -1 at the first mount that could not be removed
// (those removed before stay removed) or with 0x0D00, 0x0200 or 0x0900.
//
// Mount points come through getmntent, which undoes the table's escapes, and "below" means below a '/'
// boundary: /volume1/iso2 is not below /volume1/iso.
#include <memory>
#include <mntent.h>
#include <string_view>
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/fs_util.h"

namespace {

// The bits of "cifs", "iso9660" and "udf".
constexpr int kRemovableMask = (1 << ZUVO_FS_CIFS) | (1 << ZUVO_FS_ISO9660) | (1 << ZUVO_FS_UDF);

struct MntCloser {
    void operator()(FILE *fp) const { endmntent(fp); }
};

}  // namespace

extern "C" int ZUVOFSIsoRemoteUnmount(const char *szPath, int fsMask, int mode)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if ((fsMask & kRemovableMask) == 0) {
        return 0;
    }
    std::string path = szPath;
    if (path.size() >= 4095) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    std::unique_ptr<FILE, MntCloser> table(setmntent("/proc/mounts", "r"));
    if (!table) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    std::vector<std::string> points;
    while (struct mntent *ent = getmntent(table.get())) {
        if ((ZUVOFSTypeIndexGet(ent->mnt_type) & fsMask) == 0) {
            continue;
        }
        std::string_view mp = ent->mnt_dir;
        if (mp == path) {
            points.emplace_back(mp);
            if (mode != 1) {
                break;
            }
        } else if (mode == 1 && mp.size() > path.size() && mp.compare(0, path.size(), path) == 0 &&
                   mp[path.size()] == '/') {
            points.emplace_back(mp);
        }
    }
    for (const std::string &mp : points) {
        if (ZUVLCProcExec("/usr/zuvo/bin/zuvomount", "--remove", mp.c_str(), nullptr, nullptr) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to umount %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                mp.c_str(), ZUVLC_ERR_ARGS);
            return -1;
        }
    }
    return 0;
}

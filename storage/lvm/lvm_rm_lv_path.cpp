// Removes the LVM stack on one PV device: unmounts and removes the snapshots of its LV, then the LV, its VG
// and the PV. A PV whose VG holds no LV on it loses its VG and PV; a PV outside any VG only its PV label.
// Failed steps are logged and the rest go on. Returns 0 (also when the device is no PV), or -1 when the
// device cannot be asked about or the mount table cannot be read.
#include <cstdio>
#include <mntent.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "storage/lvm/lvm_internal.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

void Step(const std::vector<std::string> &args)
{
    std::string text;
    if (LvmRun(args, &text) != 0) {
        Log(LOG_ERR, "%s:%d Failed to %s", __FILE_NAME__, __LINE__, text.c_str());
    }
}

}  // namespace

extern "C" int ZUVOLVMRmLVPath(const char *szDevice)
{
    if (szDevice == nullptr || !LvmNamesFit({szDevice})) {
        return -1;
    }
    LvmPvPlace place;
    int listed = LvmPvPlaceGet(szDevice, &place);
    if (listed < 0) {
        return -1;
    }
    if (listed == 0) {
        return 0;
    }
    std::string vgPath = "/dev/" + place.vg;
    std::string lvPath = vgPath + "/" + place.lv;
    FILE *fp = setmntent("/proc/mounts", "re");
    if (fp == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to open %s", __FILE_NAME__, __LINE__, "/proc/mounts");
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> snapshots;
    if (!place.vg.empty() && !place.lv.empty()) {
        std::string prefix = lvPath + "s";
        while (mntent *m = getmntent(fp)) {
            if (std::string_view(m->mnt_type) != "aufs" && std::string_view(m->mnt_fsname).starts_with(prefix)) {
                snapshots.emplace_back(m->mnt_fsname, m->mnt_dir);
            }
        }
    }
    endmntent(fp);
    for (const auto &[device, mountPoint] : snapshots) {
        Step({"/bin/umount", "-f", "-k", mountPoint});
        zuvo::platform::Sleep(1);
        if (rmdir(mountPoint.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to rmdir(%s)", __FILE_NAME__, __LINE__, mountPoint.c_str());
        }
        Step({"/sbin/lvremove", "-f", device});
    }
    if (!place.vg.empty()) {
        if (!place.lv.empty()) {
            Step({"/sbin/lvremove", "-f", lvPath});
        }
        Step({"/sbin/vgremove", "-f", vgPath});
    }
    Step({"/sbin/pvremove", "-f", szDevice});
    return 0;
}

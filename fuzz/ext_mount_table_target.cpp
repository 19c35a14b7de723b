// The mount table as the external-disk readers see it: every usable line's device tested against disk names
// (anywhere and at the start), its mount point turned into the volume's disk number and the fallback share
// names of both disk kinds, in buffers big and small.
#include <cstdio>
#include <string>

#include "core/internal.h"
#include "fuzz/fuzz_target.h"
#include "storage/extdisk/extdisk_internal.h"

int zuvo::fuzz::ExtMountTable(const uint8_t *data, size_t size)
{
    using namespace zuvo::storage::detail;
    const std::string path = std::string(kWorkDir) + "/mounts";
    WriteInput(path, data, size);
    zuvo::core::UniqueFile fp(std::fopen(path.c_str(), "re"));
    if (!fp) {
        return 0;
    }
    ExtMountTableScan(fp.get(), [](const ExtMountLine &line) {
        int part = 0;
        for (const char *disk : {"sdq", "sd", "hdc", ""}) {
            ExtDeviceIsDisk(line.device, disk, true, &part);
            ExtDeviceIsDisk(line.device, disk, false, &part);
        }
        (void)ExtFsName(line.type);
        char name[128], path[128], tinyName[4], tinyPath[4];
        for (const ExtDiskWords *words : {&kExtUsbWords, &kExtSataWords}) {
            (void)ExtVolumeNumber(line.mountPoint, *words);
            ExtShareFallback(*words, line.mountPoint, false, name, path);
            ExtShareFallback(*words, line.mountPoint, true, tinyName, tinyPath);
        }
        EXTDISK_VOL_INFO v{};
        ExtFieldCopy(v.szMountPoint, line.mountPoint);
        ExtFieldCopy(v.szFSName, line.options);
        return true;
    });
    return 0;
}

// The layout version of the system disks: of the root array's members, or, when the array has none, of the
// internal disks that the data arrays use. Returns 0 with the version (7 when none is recognised), or -1.
#include <cstring>
#include <glob.h>
#include <string>
#include <string_view>

#include "zuvocore/info.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/port.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVOPartitionSysMemberGet(int *pVersion)
{
    if (pVersion == nullptr) {
        return -1;
    }
    glob_t g{};
    int rc = glob("/sys/block/md0/md/dev-*", 0, nullptr, &g);
    if (rc != 0 && rc != GLOB_NOMATCH) {
        globfree(&g);
        return -1;
    }
    int version = 0;
    for (size_t i = 0; i < g.gl_pathc && version == 0; ++i) {
        // dev-sda1 is partition 1 of sda.
        std::string member = std::strrchr(g.gl_pathv[i], '-') + 1;
        if (member.empty()) {
            continue;
        }
        member.pop_back();
        int v = 0;
        if (ZUVOPartitionCheckLayout(("/dev/" + member).c_str(), 1, &v) == 1) {
            version = v;
        }
    }
    bool noMembers = rc == GLOB_NOMATCH;
    globfree(&g);
    if (noMembers) {
        char disks[1024];
        if (ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE_INTERNAL, disks, sizeof(disks)) != 0) {
            return -1;
        }
        int raid = ZUVLCConfSupportRaid();
        std::string_view list = disks;
        while (!list.empty() && version == 0) {
            size_t end = list.find(' ');
            std::string disk = "/dev/" + std::string(list.substr(0, end));
            list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
            int v = 0;
            if (ZUVOPartitionCheckLayout(disk.c_str(), raid, &v) != 1) {
                continue;
            }
            int md = -1;
            if (raid && !(ZUVORAIDDiskIsUsedByRAID(disk.c_str(), &md) == 1 && md < 100)) {
                continue;
            }
            version = v;
        }
    }
    *pVersion = version != 0 ? version : 7;
    return 0;
}

// Helpers of the data-partition plan (plan_internal.h).
#include <cstdlib>
#include <cstring>
#include <glob.h>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/raid.h"

namespace zuvo::storage::detail {

int PlanSystemLayoutGet(int *pVersion)
{
    return ZUVOPartitionSysMemberGet(pVersion);
}

bool PlanDiskCarriesArray(const char *szDisk, bool blSystemToo)
{
    // Running arrays only: a disk from another appliance may carry old md superblocks and is still new here.
    // Partitions 1 and 2 are the system arrays' and stay whatever is done to the data partitions; they count
    // only when the whole disk is to be repartitioned.
    const long firstCounted = blSystemToo ? 1 : 3;
    const char *name = std::strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;
    std::string pattern = std::string("/sys/block/md*/md/dev-") + name + "*";
    glob_t g{};
    bool carries = false;
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        size_t prefix = std::strlen("dev-") + std::strlen(name);
        for (size_t i = 0; i < g.gl_pathc && !carries; ++i) {
            const char *base = std::strrchr(g.gl_pathv[i], '/') + 1;
            const char *rest = base + prefix;
            char *end = nullptr;
            long part = std::strtol(rest, &end, 10);
            carries = *rest == '\0' || (end != rest && *end == '\0' && part >= firstCounted);
        }
    }
    globfree(&g);
    return carries;
}

int PlanMemberSplit(const char *szMember, std::string &disk)
{
    char buf[128];
    int num = ZUVODiskPartitionNumGet(szMember, buf, sizeof buf);
    if (num < 0) {
        return -1;
    }
    disk = std::strncmp(buf, "/dev/", 5) == 0 ? std::string(buf) : std::string("/dev/") + buf;
    return num;
}

}  // namespace zuvo::storage::detail

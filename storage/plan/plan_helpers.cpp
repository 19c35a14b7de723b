// Helpers of the data-partition plan (plan_internal.h).
#include <cstring>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/raid.h"

namespace zuvo::storage::detail {

int PlanSystemLayoutGet(int *pVersion)
{
    return ZUVOPartitionSysMemberGet(pVersion);
}

bool PlanDiskCarriesArray(const char *szDisk)
{
    return ZUVORAIDDiskIsUsedByRAID(szDisk, nullptr) == 1;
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

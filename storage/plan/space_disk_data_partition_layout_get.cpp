// The data partitions of a space, one per array, read from the partition table of each array's first member:
// partition 3 in slot 0, logical partition N in slot N - 5. Returns the number of arrays with a new array of
// partitions in *ppParts, or -1.
#include <cstdlib>
#include <vector>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/partition.h"

namespace zuvo::storage::detail {

// Maps the arrays of a space to the partitions they are built on, filed by partition number and
// not by list order. The vector grows to the highest slot seen, and the exported function below
// copies it into a plain C array.
int PlanSpaceLayout(const SPACE_INFO *pSpace, std::vector<SPACE_PARTITION> &slots)
{
    using zuvo::platform::Log;
    slots.clear();
    int arrays = 0;
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo == nullptr) {
            continue;
        }
        const RAID_DISK *first = n->pInfo->pDisks;
        std::string disk;
        int num = first == nullptr ? -1 : PlanMemberSplit(first->szPath, disk);
        // Here -1 stands for an array without members or a member name that did not split; number
        // 4 has no slot and fails as well.
        if (num != 3 && num < 5) {
            Log(LOG_ERR, "%s:%d Bad partition number: %d", __FILE_NAME__, __LINE__, num);
            return -1;
        }
        unsigned long long start = 0;
        unsigned long long size = ZUVOPartitionInfoGet(num, disk.c_str(), &start, nullptr);
        if (size == ~0ULL || size == 0) {
            Log(LOG_ERR, "%s:%d Failed to get partition '%s' size", __FILE_NAME__, __LINE__, first->szPath);
            return -1;
        }
        size_t slot = num == 3 ? 0 : static_cast<size_t>(num - 5);
        if (slots.size() <= slot) {
            slots.resize(slot + 1, SPACE_PARTITION{});
        }
        // The third value is the last sector, inclusive: start 9453280 and size 1000 end at
        // 9454279. A size of 0 would put it before the start.
        slots[slot] = {num, start, start + size - 1, size};
        ++arrays;
    }
    if (arrays == 0) {
        Log(LOG_ERR, "%s:%d Space '%s' has no RAID", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    return arrays;
}

}  // namespace zuvo::storage::detail

// *ppParts is set only on success and comes from calloc(), so it is released with free().
extern "C" int ZUVOSpaceDiskDataPartitionLayoutGet(SPACE_INFO *pSpace, SPACE_PARTITION **ppParts)
{
    using zuvo::platform::Log;
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || ppParts == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<SPACE_PARTITION> slots;
    int arrays = PlanSpaceLayout(pSpace, slots);
    if (arrays < 0) {
        return -1;
    }
    // Partitions 3 and 5 both map to slot 0, so slots can be fewer than arrays; the larger count
    // keeps at least as many entries as the return value. Partitions 5 and 7 need 3 entries, the
    // middle one zero.
    size_t count = slots.size() < static_cast<size_t>(arrays) ? static_cast<size_t>(arrays) : slots.size();
    auto *parts = static_cast<SPACE_PARTITION *>(std::calloc(count, sizeof(SPACE_PARTITION)));
    if (parts == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        parts[i] = slots[i];
    }
    *ppParts = parts;
    return arrays;
}

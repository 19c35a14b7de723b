// What the expansion and task-check files share.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/space/space_internal.h"
#include "zuvostorage/space_task.h"

namespace zuvo::storage::detail {

// The array of the space whose first member is partition partNo of its disk; NULL when none.
inline RAID_INFO *SpaceArrayOnPartition(const SPACE_INFO *pSpace, int partNo)
{
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        const RAID_INFO *p = n->pInfo;
        if (p == nullptr || p->pDisks == nullptr) {
            continue;
        }
        const char *name = p->pDisks->szPath;
        size_t len = std::strcspn(name, "123456789");
        if (name[len] != '\0' && std::atoi(name + len) == partNo) {
            return n->pInfo;
        }
    }
    return nullptr;
}

// The minimal number of partitions of a layer for the redundancy, 0 for a redundancy that is neither 1 nor 2.
inline int SpaceKZRMinimalDisks(int redundancy)
{
    return redundancy == 1 ? 2 : redundancy == 2 ? 4 : 0;
}

}  // namespace zuvo::storage::detail

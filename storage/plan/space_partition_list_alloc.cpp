// A zeroed plan entry with an empty disk list; NULL with 0x0200.
#include <cstdlib>

#include "storage/plan/plan_internal.h"

extern "C" PARTITION_LIST *ZUVOSpacePartitionListAlloc(void)
{
    auto *p = static_cast<PARTITION_LIST *>(std::calloc(1, sizeof(PARTITION_LIST)));
    if (p == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    p->pDisks = ZUVLCSzListAlloc(128);
    if (p->pDisks == nullptr) {
        std::free(p);
        return nullptr;
    }
    return p;
}

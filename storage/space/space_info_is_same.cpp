// Whether two records name the same space: a pool, SSD cache or unused set by its path, a volume or iSCSI
// target by its reference. 0 for NULL or another type of a.
#include <cstring>

#include "storage/space/space_internal.h"

namespace zuvo::storage::detail {

int SpaceInfoIsSame(const SPACE_INFO *a, const SPACE_INFO *b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    switch (a->type) {
    case ZUVO_SPACE_TYPE_POOL:
    case ZUVO_SPACE_TYPE_SSD_CACHE:
    case ZUVO_SPACE_TYPE_UNUSED:
        return std::strcmp(a->szPath, b->szPath) == 0 ? 1 : 0;
    case ZUVO_SPACE_TYPE_VOLUME:
    case ZUVO_SPACE_TYPE_ISCSI:
        return std::strcmp(a->szReference, b->szReference) == 0 ? 1 : 0;
    default:
        return 0;
    }
}

}  // namespace zuvo::storage::detail

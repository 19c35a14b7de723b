// The exclusive hold of the layer status file that the drivers keep over a read-modify-write.
#include <unistd.h>

#include "storage/vspace/vspace_internal.h"

namespace zuvo::storage::detail {

namespace {
pid_t gHolder = 0;
}

bool LayerHeldHere()
{
    return gHolder != 0 && gHolder == getpid();
}

int LayerHold::Take()
{
    if (fp_ != nullptr || LayerHeldHere()) {
        return 0;
    }
    if (ZUVOVirtualSpaceLayerLock(kLayerLockExclusive, &fp_) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    gHolder = getpid();
    return 0;
}

LayerHold::~LayerHold()
{
    if (fp_ != nullptr) {
        gHolder = 0;
        ZUVOVirtualSpaceLayerUnlock(&fp_);
    }
}

}  // namespace zuvo::storage::detail

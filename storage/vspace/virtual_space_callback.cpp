// Calls a caller's callback of a layer change with the step record {step, extra, 0}. Returns what the
// callback returned, 0 for a NULL callback.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceCallback(VSPACE_CALLBACK callback, int step, int extra)
{
    if (callback == nullptr) {
        return 0;
    }
    VSPACE_CALLBACK_STEP record{step, extra, 0};
    return callback(&record);
}

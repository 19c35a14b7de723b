// Whether the model supports SSD caches ("support_ssd_cache"). Returns 1 or 0.
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvocore/info.h"

extern "C" int FlashCache_IsSupported(void)
{
    return ZUVLCConfSupportCheck("support_ssd_cache") == 1 ? 1 : 0;
}

// Tells whether the model supports RAID, as "/bin/get_key_value" answers on the first call of the process.
// Returns 1 or 0.
#include "core/info/info_internal.h"
#include "zuvocore/info.h"

using namespace zuvo::core::info;

int ZUVLCConfSupportRaid(void)
{
    static RaidCapability cap{"/bin/get_key_value /etc.defaults/zuvoinfo.conf supportraid", false, 0};
    return AskRaidCapability(cap);
}

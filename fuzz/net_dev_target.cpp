// The kernel's interface counters "/proc/net/dev", read for the counters and for the interface list.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/net.h"

int zuvo::fuzz::NetDev(const uint8_t *data, size_t size)
{
    // The sandbox's namespace has only a loopback interface; the appliance's lines come from the stand-in.
    WriteInput("/.standin/proc/net/dev", data, size);
    ZUVO_NET_STAT stat[4];
    ZUVLNetStatGetAll(stat, 4);
    ZUVO_NET_IF_INFO info[32];
    ZUVLNetGetInterfaceInfo(info, 32, 3);
    ZUVLNetGetInterfaceInfo(nullptr, 32, 2);
    return 0;
}

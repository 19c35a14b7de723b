// What the NetBIOS lookup tool prints: the address lines of a name, taken by the name lookup.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/net.h"

int zuvo::fuzz::NmblookupOutput(const uint8_t *data, size_t size)
{
    const std::string output = std::string(kWorkDir) + "/nmblookup.out";
    WriteInput(output, data, size);
    PlaceTool("/usr/zuvo/bin/nmblookup", output);
    ZUVO_NET_ADDR addr[2];
    ZUVLNetNmbLookup("NAS", addr, 2, 1);
    ZUVLNetNmbLookup("NAS", nullptr, 0, 0);
    return 0;
}

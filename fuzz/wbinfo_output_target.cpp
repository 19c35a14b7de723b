// What the winbind query tool prints: the domain-information reader (its "SID" line) and the SID-to-name
// reader (the first line up to its last space).
#include "fuzz/fuzz_target.h"
#include "zuvoservices/domain.h"

int zuvo::fuzz::WbinfoOutput(const uint8_t *data, size_t size)
{
    const std::string output = std::string(kWorkDir) + "/wbinfo.out";
    WriteInput(output, data, size);
    PlaceTool("/usr/zuvo/bin/wbinfo", output);
    char buf[64];
    WINIWbinfoDomSidRun("CORP", buf, sizeof buf);
    ZUVODomainNameGetBySid("S-1-5-21-1-512", buf, sizeof buf);
    char tiny[2];
    ZUVODomainNameGetBySid("S-1-5-21-1-512", tiny, sizeof tiny);
    return 0;
}

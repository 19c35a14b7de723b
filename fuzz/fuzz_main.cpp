// The libFuzzer entry of one target; the build compiles this file once per target with ZUVO_FUZZ_TARGET set to
// the target's function.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The targets write the appliance's own paths ("/sbin/mdadm", the stand-in "/proc/mtd"): only a sandbox
    // appliance may be touched.
    if (access("/.sandbox/appliance", F_OK) != 0 || getpid() == 1) {
        std::fprintf(stderr, "fuzz target refuses to run outside the sandbox appliance: start it through the "
                             "sandbox launcher (make fuzz does)\n");
        std::exit(3);
    }
    // The parsers log every malformed line; millions of inputs would only fill the syslog capture.
    unlink("/dev/log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return ZUVO_FUZZ_TARGET(data, size);
}

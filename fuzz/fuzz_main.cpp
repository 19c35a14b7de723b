// The libFuzzer entry of one target; the build compiles this file once per target with ZUVO_FUZZ_TARGET set to
// the target's function.
#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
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
    // The inputs are files that the rewrites sync: on memory, as the appliance's /tmp is, not on the host's
    // disk that the sandbox keeps its folders on.
    mkdir(zuvo::fuzz::kWorkDir, 0755);
    if (mount("tmpfs", zuvo::fuzz::kWorkDir, "tmpfs", 0, "size=256m") != 0) {
        std::perror("mount tmpfs");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return ZUVO_FUZZ_TARGET(data, size);
}

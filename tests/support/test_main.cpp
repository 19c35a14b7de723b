// Main of every test program: the code under test rewrites the appliance's own files ("/etc/crontab",
// "/etc/zuvoinfo.conf", ...) at their real paths, so no test may run outside a sandbox appliance.
#include <cstdio>
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/sandbox.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests) && !zuvo::test::InSandbox()) {
        std::fprintf(stderr, "test program refuses to run outside the sandbox appliance: start it through the "
                             "sandbox launcher (ctest does)\n");
        return 3;
    }
    // A stand-in tool that exits early must not kill the test that writes to it.
    signal(SIGPIPE, SIG_IGN);
    return RUN_ALL_TESTS();
}

/*
 * Reports the build-time setting ZUVO_UNDER_QEMU; nothing is probed at run time.
 */
#include "tests/support/emulator.h"

namespace zuvo::test {

bool UnderEmulator()
{
    return ZUVO_UNDER_QEMU != 0;
}

} // namespace zuvo::test

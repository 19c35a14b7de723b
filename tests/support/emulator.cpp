#include "tests/support/emulator.h"

#include <cstdlib>

namespace zuvo::test {

bool UnderEmulator()
{
    // The sandbox tells qemu where the guest's libraries are; nothing else sets it.
    return std::getenv("QEMU_LD_PREFIX") != nullptr;
}

} // namespace zuvo::test

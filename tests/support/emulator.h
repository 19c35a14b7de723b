// Whether the tests run under a user-mode emulator, for the few cases that cannot be shown there.
#pragma once

namespace zuvo::test {

// True in a build whose test programs run under qemu-user (the big-endian build, and the 32-bit one on a kernel
// that runs no 32-bit program): there another process's /proc entries are the emulator's, seccomp filters are
// refused, and some unknown device requests answer ENOSYS.
bool UnderEmulator();

} // namespace zuvo::test

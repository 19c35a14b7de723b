// The appliance kernel's call that reserves the MTD driver's buffer for the time flash is written.
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/mtd.h"
#include "platform/mtd_internal.h"

namespace zuvo::platform {

int MtdDriverBuffer(int reserve)
{
    if (int err = detail::BufferFault(reserve ? "reserve" : "release")) {
        errno = err;
        return -1;
    }
#if defined(__powerpc__) && !defined(__powerpc64__)
    return static_cast<int>(syscall(ZUVO_SYS_MTD_DRIVER_BUFFER, reserve));
#else
    // Elsewhere the number is another call (a clock's on 32-bit machines): answer as a kernel without it.
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace zuvo::platform

// Opens the platform's BIOS device read-write; the descriptor, or -1 with errno from open.
#include <fcntl.h>

#include "platform/bios.h"
#include "zuvostorage/port.h"

extern "C" int ZUVOBiosDevOpen(void)
{
    return open(zuvo::platform::kBiosDevice, O_RDWR | O_CLOEXEC);
}

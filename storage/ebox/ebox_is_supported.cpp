// Whether the platform supports expansion units, asked of the BIOS device. A positive answer is remembered
// for the life of the process; a negative one is asked again each time. Returns 1 or 0.
#include <unistd.h>

#include "platform/bios.h"
#include "zuvostorage/ebox.h"
#include "zuvostorage/port.h"

namespace {
bool gSupported = false;
}

extern "C" int ZUVOEBoxIsSupported(void)
{
    if (gSupported) {
        return 1;
    }
    int fd = ZUVOBiosDevOpen();
    if (fd < 0) {
        return 0;
    }
    int value = 0;
    int rc = zuvo::platform::BiosRequest(fd, zuvo::platform::kBiosEboxSupport, &value);
    close(fd);
    // The platform answers 0 or 3 when it has no expansion-unit ports.
    if (rc == 0 && value != 0 && value != 3) {
        gSupported = true;
        return 1;
    }
    return 0;
}

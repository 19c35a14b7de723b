// Appends the device lists of all chips of a unit to buf (which holds a string on entry).
// Returns 1, or 0 for bad arguments or a list that cannot be read.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitDiskPathGet(EBOX_HANDLE *pUnit, char *buf, int cbBuf)
{
    if (pUnit == nullptr || buf == nullptr || cbBuf < 128) {
        return 0;
    }
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        if (chip->ops.DeviceListGet == nullptr) {
            continue;
        }
        char list[128] = {0};
        if (chip->ops.DeviceListGet(chip, list, sizeof(list)) != 1) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get disk path of Host %u", __FILE_NAME__, __LINE__,
                                chip->host);
            return 0;
        }
        size_t used = std::strlen(buf);
        size_t room = static_cast<size_t>(cbBuf) - 1;
        // The chips' lists are one list: without a comma between them the last disk of one chip and the first
        // of the next would run together into one name.
        if (list[0] != '\0' && used > 0 && buf[used - 1] != ',' && used < room) {
            buf[used++] = ',';
            buf[used] = '\0';
        }
        std::strncat(buf, list, room - used);
    }
    return 1;
}

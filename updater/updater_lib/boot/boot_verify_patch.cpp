#include <syslog.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/checksum.h"

// Verifies the freshly mounted boot partition against its checksum list. Returns 0 or -1.
int ZUVOBootVerifyPatch(void)
{
    if (ZUVOBootChecksumVerify(ZUVO_BOOT_MOUNT_POINT) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fail to copy checksum file.", __func__, __LINE__);
        return -1;
    }
    return 0;
}

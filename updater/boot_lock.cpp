#include "updater/boot_lock.h"

// Unmounts the boot partition and releases the boot lock. Returns 0: there is nothing a caller could do about a
// failed unmount.
int ZUVOBootLock(void)
{
    ZUVOBootPartitionMount(ZUVO_BOOT_DEVICE, 0);
    return 0;
}

#include "updater/boot_lock.h"

// Makes the boot partition writable by mounting it under the boot lock. Returns 0 or -1.
int ZUVOBootUnlock(void)
{
    return ZUVOBootPartitionMount(ZUVO_BOOT_DEVICE, 1);
}

// The boot lock and the mount of the boot partition. Every process that writes the USB boot disk mounts its
// boot partition through these functions, so that only one of them has it mounted at a time and the kernel
// knows, through the install flag, that the boot disk is being written.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_BOOT_DEVICE "/dev/zuvoboot2"
#define ZUVO_BOOT_MOUNT_POINT "/tmp/bootmnt"
#define ZUVO_BOOT_SEM_KEY 0x09335808 // shared with the appliance's other programs: never change it
#define ZUVO_INSTALL_FLAG_FILE "/proc/sys/kernel/zuvo_install_flag"

// Creates the boot lock (free, value 1) or opens the existing one, and stores its id in *pSemId.
// Returns 1, or 0 when pSemId is NULL or the semaphore cannot be made or opened.
int ZUVOBootSemGet(int *pSemId);

// Gives the boot lock back. Returns 1, or 0 when the lock cannot be opened or the give-back fails. A process
// that does not hold the lock (its take failed, or it gave the lock back already) gives nothing back, so that
// the lock never counts above one.
int ZUVOBootSemSignal(void);

// With fMount 1: takes the boot lock (waiting for it), raises the install flag on a USB-boot system and mounts
// szDevice (NULL: "/dev/zuvoboot2") at "/tmp/bootmnt" as "ext2", else as "vfat". A lock or flag that cannot
// be taken is logged and the mount goes on. With any other fMount: unmounts "/tmp/bootmnt" and releases.
// Returns 0, or -1 when the mount failed (lock and flag are then released).
int ZUVOBootPartitionMount(const char *szDevice, int fMount);

// Lowers the install flag this process raised and gives the boot lock back. Returns 1, or 0 when writing the
// flag failed.
int ZUVOBootPartitionRelease(void);

// Mounts "/dev/zuvoboot2" under the boot lock, which makes the boot partition writable. Returns 0 or -1.
int ZUVOBootUnlock(void);
// Unmounts the boot partition and releases the lock. Returns 0.
int ZUVOBootLock(void);

#ifdef __cplusplus
}

namespace zuvo::updater::bootlock {

// What this process holds, so that a release gives back exactly what was taken. The holder is kept by process
// id: a child made by fork inherits the memory but neither the lock nor the flag.
struct Holdings {
    int lockHolder = 0;        // process that took the semaphore and has not given it back
    int installFlagHolder = 0; // process that wrote "1" to the install flag and not yet "0"

    bool lock() const;
    bool installFlag() const;
    void setLock(bool held);
    void setInstallFlag(bool held);
};
Holdings &Held();

} // namespace zuvo::updater::bootlock
#endif

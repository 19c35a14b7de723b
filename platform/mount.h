// Mounting a partition of the appliance. On the appliance the source is a block device and the call is the
// kernel's mount. In the sandbox appliance a directory stands for the partition ("/dev/zuvoboot2" is one): it is
// bind-mounted at the target, as the kernel would show the partition's files there.
#pragma once

namespace zuvo::platform {

// Mounts szSource at szTarget as szFsType with flags and data, like mount(2): 0, or -1 with errno.
// A directory as source behaves like a partition holding the file-system type named in
// "/.standin<source>.fstype" (default "ext2"): another type fails with EINVAL, a target that is already a mount
// point fails with EBUSY, MS_RDONLY gives a read-only view.
int MountDevice(const char *szSource, const char *szTarget, const char *szFsType, unsigned long flags,
                const void *data);

// True when szTarget shows the partition szSource itself, mounted there: the file system at szTarget is the
// block device's, or (in the sandbox appliance) the directory that stands for the partition.
bool DeviceMountedAt(const char *szSource, const char *szTarget);

// True when szPath (its links resolved) is a mount point of this process's mount namespace.
bool IsMountPoint(const char *szPath);

} // namespace zuvo::platform

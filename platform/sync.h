// The writes back that make a step durable before the next one relies on it: an fsync of a file or of a folder
// whose names changed, a syncfs of the whole file system a copy lies on. On the appliance each is the kernel's
// call. In the sandbox a fault plan fails one ("/.standin/sync_fault/fsync" or ".../syncfs" holding n fails the
// n-th call of the process, EIO), and a hook sees every call with what it writes back, in order, so that a test
// can show what was on disk when a later step ran.
#pragma once

namespace zuvo::platform {

// fsync(fd); path names what fd is, for the hook. 0; -1 with errno.
int Fsync(int fd, const char *path);
// syncfs(fd): every file of the file system that holds fd, written back; path names what fd is. 0; -1 with errno.
int SyncFs(int fd, const char *path);

// Sandbox only: the hook runs before each call, given "fsync" or "syncfs" and the path. nullptr clears it.
using SyncHook = void (*)(const char *call, const char *path);
void SyncHookSet(SyncHook hook);

} // namespace zuvo::platform

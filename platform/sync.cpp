#include <atomic>
#include <cerrno>
#include <unistd.h>

#include "platform/fault_plan.h"
#include "platform/platform.h"
#include "platform/sync.h"

namespace zuvo::platform {

namespace {

std::atomic<SyncHook> gHook{nullptr};

// The hook's look and the fault plan's answer for one call: true when the call is to fail.
bool Planned(const char *call, const char *path)
{
    if (SyncHook hook = gHook.load()) {
        hook(call, path);
    }
    if (FaultPlanned("sync_fault", call)) {
        errno = EIO;
        return true;
    }
    return false;
}

} // namespace

int Fsync(int fd, const char *path)
{
    return Planned("fsync", path) ? -1 : ::fsync(fd);
}

int SyncFs(int fd, const char *path)
{
    return Planned("syncfs", path) ? -1 : ::syncfs(fd);
}

void SyncHookSet(SyncHook hook)
{
    // "/.standin" exists only in the sandbox appliance: on the appliance no code can hook into these calls.
    if (hook != nullptr && ::access(kStandinRoot, F_OK) != 0) {
        return;
    }
    gHook.store(hook);
}

} // namespace zuvo::platform

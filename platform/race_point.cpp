#include <atomic>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/race_point.h"

namespace zuvo::platform {

namespace {

std::atomic<RacePointHook> gHook{nullptr};

} // namespace

void RacePointHookSet(RacePointHook hook)
{
    // "/.standin" exists only in the sandbox appliance: on the appliance no code can hook into these steps.
    if (hook != nullptr && ::access(kStandinRoot, F_OK) != 0) {
        return;
    }
    gHook.store(hook);
}

void RacePoint(const char *point, const char *path)
{
    if (RacePointHook hook = gHook.load()) {
        hook(point, path);
    }
}

} // namespace zuvo::platform

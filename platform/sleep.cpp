#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/platform.h"

namespace zuvo::platform {

namespace {

// -1: not yet read; otherwise milliseconds per second of requested wait.
int gScale = -1;
bool gScaleForced = false;
std::atomic<SleepHook> gHook{nullptr};

int ScaleFromSandbox()
{
    int scale = 1000;
    if (FILE *fp = std::fopen("/.standin/sleep_ms_per_second", "r")) {
        int value = 0;
        if (std::fscanf(fp, "%d", &value) == 1 && value >= 0) {
            scale = value;
        }
        std::fclose(fp);
    }
    return scale;
}

}  // namespace

void SetSleepScale(int msPerSecond)
{
    gScaleForced = msPerSecond >= 0;
    gScale = gScaleForced ? msPerSecond : -1;
}

namespace {

// Waits ms milliseconds as scaled: the scale is milliseconds per second, so ms * scale microseconds.
void SleepScaled(unsigned long long ms)
{
    if (SleepHook hook = gHook.load()) {
        hook(ms);
        return;
    }
    if (!gScaleForced && gScale < 0) {
        gScale = ScaleFromSandbox();
    }
    unsigned long long us = ms * static_cast<unsigned>(gScale);
    timespec left{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

void SleepHookSet(SleepHook hook)
{
    // "/.standin" exists only in the sandbox appliance: on the appliance every wait waits.
    if (hook != nullptr && ::access(kStandinRoot, F_OK) != 0) {
        return;
    }
    gHook.store(hook);
}

void Sleep(unsigned seconds)
{
    SleepScaled(static_cast<unsigned long long>(seconds) * 1000);
}

void SleepMs(unsigned milliseconds)
{
    SleepScaled(milliseconds);
}

bool WaitFdMs(int fd, short events, unsigned milliseconds)
{
    int timeout = milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(milliseconds);
    if (SleepHook hook = gHook.load()) {
        hook(milliseconds);
        timeout = 0;
    }
    pollfd p{fd, events, 0};
    int n;
    while ((n = ::poll(&p, 1, timeout)) < 0 && errno == EINTR) {
    }
    return n > 0;
}

}  // namespace zuvo::platform

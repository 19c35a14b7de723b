// The seam between the system and the appliance kernel: logging, waiting, and the kernel files that only the
// appliance's kernel has. On the appliance every call goes to the real kernel; in the sandbox appliance the
// state of each stand-in lives under "/.standin/", which exists nowhere else.
#pragma once

#include <cstdio>

namespace zuvo::platform {

// Directory that holds the state and settings of every stand-in.
inline constexpr const char kStandinRoot[] = "/.standin";

// The one function every log line of the system goes through. The format is checked by the compiler, so a
// file's content can only ever be an argument.
void Log(int priority, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Waits the given number of seconds. "/.standin/sleep_ms_per_second" (sandbox only) or SetSleepScale
// shortens the wait, so that tests of five-second verify passes run fast.
void Sleep(unsigned seconds);
void SetSleepScale(int msPerSecond);  // a negative value returns to the setting of the sandbox, if any
// Waits the given number of milliseconds, shortened by the same setting as Sleep (for retry loops of locks).
void SleepMs(unsigned milliseconds);
// Waits up to the given number of milliseconds for the descriptor to be ready for events (as poll takes them)
// and tells whether it is. The wait ends as soon as the descriptor is ready, so the scale of Sleep does not
// shorten it; a sleep hook, when set, runs in place of the wait, and the descriptor is then only looked at.
bool WaitFdMs(int fd, short events, unsigned milliseconds);
// Sandbox only: the hook runs in place of every wait (given the milliseconds asked for, unscaled), so that a
// test can change what the waiting code sees next one round at a time, whatever the load. nullptr clears it.
using SleepHook = void (*)(unsigned long long milliseconds);
void SleepHookSet(SleepHook hook);

// Opens a kernel file such as "/proc/mtd" or "/proc/sys/kernel/zuvo_install_flag": the real one when the
// kernel has it, else the stand-in copy under "/.standin/" (for example "/.standin/proc/mtd").
int OpenKernelFile(const char *path, int flags, int mode = 0);
FILE *FOpenKernelFile(const char *path, const char *mode);

}  // namespace zuvo::platform

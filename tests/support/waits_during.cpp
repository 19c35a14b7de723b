/*
 * Records the platform's waits through its sleep hook while one body runs; a file-level pointer
 * leads the plain hook function to the caller's list.
 */
#include "tests/support/waits_during.h"

#include "platform/platform.h"

namespace zuvo::test {

namespace {

std::vector<unsigned long long> *gWaits = nullptr;

void Record(unsigned long long milliseconds)
{
    gWaits->push_back(milliseconds);
}

} // namespace

std::vector<unsigned long long> WaitsDuring(const std::function<void()> &body)
{
    std::vector<unsigned long long> waits;
    gWaits = &waits;
    zuvo::platform::SleepHookSet(Record);
    body();
    // The hook goes before the pointer, which Record uses unchecked.
    zuvo::platform::SleepHookSet(nullptr);
    gWaits = nullptr;
    return waits;
}

} // namespace zuvo::test

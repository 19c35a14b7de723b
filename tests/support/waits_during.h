// The waits that code makes through the platform's wait, counted rather than timed: a retry loop is judged by
// its rounds, whatever the load of the machine.
#pragma once

#include <functional>
#include <vector>

namespace zuvo::test {

// Runs body with every platform wait replaced by a record of it (the milliseconds asked for, before the
// sandbox's scale), and returns the records in order. Nothing waits meanwhile.
std::vector<unsigned long long> WaitsDuring(const std::function<void()> &body);

} // namespace zuvo::test

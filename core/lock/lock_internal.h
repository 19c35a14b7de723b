// The process-wide table of the fixed lock files, shared by the lock functions.
#pragma once

#include <cstdio>

namespace zuvo::core::lock {

struct LockEntry {
    FILE *fp;         // open read-only stream while this process holds the lock, else NULL
    const char *path; // the lock file
    unsigned int bit; // the resource's bit; 0 ends the table
    int refCount;     // how many times this process holds the lock
    int mode;         // the flock operation the lock was taken with (5 shared, 6 exclusive)
};

inline constexpr const char kLockDir[] = "/tmp/lock/";

// In the order locks are taken, ended by an entry whose bit is 0.
extern LockEntry gLockTable[];

} // namespace zuvo::core::lock

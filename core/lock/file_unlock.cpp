// Releases one reference of every chosen lock this process holds; the lock itself goes with the last one.
// Returns 0, or -1 (0x0500 when an unlock failed; no new code when closing the stream failed).
#include <cstdio>
#include <sys/file.h>

#include "core/internal.h"
#include "core/lock/lock_internal.h"
#include "zuvocore/lock.h"

using namespace zuvo::core::lock;

int ZUVLCFileUnlock(unsigned int bits)
{
    int result = 0;
    for (LockEntry *e = gLockTable; e->bit != 0; ++e) {
        if ((bits & e->bit) == 0 || e->fp == nullptr) {
            continue;
        }
        if (e->refCount >= 2) {
            e->refCount--;
            continue;
        }
        if (flock(fileno(e->fp), LOCK_UN) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
            result = -1;
        }
        if (std::fclose(e->fp) != 0) {
            result = -1;
        }
        e->fp = nullptr;
        e->refCount = 0;
    }
    return result;
}

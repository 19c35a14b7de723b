// For a freshly forked child: closes every lock stream of the table without unlocking and forgets the counts.
// A flock lock lives as long as any descriptor of its open file, so the parent keeps its locks.
// Returns 0, or -1 when a close failed.
#include <cstdio>

#include "core/lock/lock_internal.h"
#include "zuvocore/lock.h"

using namespace zuvo::core::lock;

int ZUVLCFileLockCloseAll(void)
{
    int result = 0;
    for (LockEntry *e = gLockTable; e->bit != 0; ++e) {
        if (e->fp != nullptr && std::fclose(e->fp) != 0) {
            result = -1;
        }
        e->fp = nullptr;
        e->refCount = 0;
    }
    return result;
}

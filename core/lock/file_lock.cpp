// Takes every lock chosen by the bits of what, all or none, with the flock operation in its low four bits.
// Returns 0 when all are held; -1 with 0x0400 when they could not be taken in time (or at once for an
// upgrade), 0x0D00 for an operation other than shared or exclusive without waiting, or the code of
// ZUVLCFileLockCheckDir.
#include <cstdio>
#include <fcntl.h>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>

#include "core/internal.h"
#include "core/lock/lock_internal.h"
#include "platform/platform.h"
#include "zuvocore/lock.h"

using namespace zuvo::core;
using namespace zuvo::core::lock;

namespace {

enum class Attempt { kTaken, kBusy, kUpgrade };

FILE *OpenLockFile(const char *path)
{
    // Close-on-exec, so that no program started while the lock is held keeps it alive after we let go.
    UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        return nullptr;
    }
    FILE *fp = fdopen(fd.get(), "r");
    if (fp != nullptr) {
        fd.release();
    }
    return fp;
}

// One pass over the table in table order; on any failure every reference taken in this pass is given back,
// so the references held before the call keep their counts.
Attempt TryOnce(unsigned int wanted, int op)
{
    unsigned int taken = 0;
    Attempt result = Attempt::kTaken;
    for (LockEntry *e = gLockTable; e->bit != 0; ++e) {
        if ((wanted & e->bit) == 0) {
            continue;
        }
        if (e->fp != nullptr) {
            e->refCount++;
            taken |= e->bit;
            // A shared lock is never upgraded in place: between the release and the new lock another
            // process could change what the caller has read.
            if (e->mode == ZUVLC_LOCK_SHARED && op == ZUVLC_LOCK_EXCLUSIVE) {
                result = Attempt::kUpgrade;
                break;
            }
            continue;
        }
        FILE *fp = OpenLockFile(e->path);
        if (fp == nullptr) {
            result = Attempt::kBusy;
            continue;
        }
        e->fp = fp;
        e->refCount = 1;
        taken |= e->bit;
        if (flock(fileno(fp), op) != 0) {
            result = Attempt::kBusy;
            break;
        }
        e->mode = op;
    }
    if (result == Attempt::kTaken && taken != wanted) {
        result = Attempt::kBusy;
    }
    if (result != Attempt::kTaken) {
        ZUVLCFileUnlock(taken);
    }
    return result;
}

// The lock directory as a full check last found it whole: its identity and its change time. A file made,
// removed or renamed in the directory, and a new owner or mode of the directory itself, give it a new change
// time, so while lstat shows the same one nothing the check looks at can have changed.
struct CheckedDir {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec ctim{};
};
CheckedDir gChecked;

bool SameAsChecked(const struct stat &st)
{
    return gChecked.valid && st.st_dev == gChecked.dev && st.st_ino == gChecked.ino &&
           st.st_ctim.tv_sec == gChecked.ctim.tv_sec && st.st_ctim.tv_nsec == gChecked.ctim.tv_nsec;
}

// Checks the directory and every lock file, unless nothing changed in it since the last check found it
// whole. Every lock taken checks them, and most processes take several locks, each time a stat of every
// lock file of the table. A change time is trusted only when it lies over a second before the check that
// saw it: file times come from a coarse clock, so a change made in the same tick as the check could
// otherwise leave it as it was.
int CheckDirOnce()
{
    struct stat st;
    if (lstat("/tmp/lock", &st) == 0 && S_ISDIR(st.st_mode) && SameAsChecked(st)) {
        return 0;
    }
    gChecked.valid = false;
    if (ZUVLCFileLockCheckDir() != 0) {
        return -1;
    }
    timespec now{};
    if (lstat("/tmp/lock", &st) == 0 && S_ISDIR(st.st_mode) && clock_gettime(CLOCK_REALTIME, &now) == 0 &&
        st.st_ctim.tv_sec + 1 < now.tv_sec) {
        gChecked = {true, st.st_dev, st.st_ino, st.st_ctim};
    }
    return 0;
}

} // namespace

int ZUVLCFileLock(unsigned int what, int timeoutSec)
{
    if (CheckDirOnce() != 0) {
        return -1;
    }
    int op = static_cast<int>(what & 0xF);
    // Any other operation would block without end (or do nothing) and defeat the time-out.
    if (op != ZUVLC_LOCK_SHARED && op != ZUVLC_LOCK_EXCLUSIVE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned int wanted = what & ~0xFu;

    // The time-out counts attempts, 20 a second, rather than wall-clock time.
    for (long elapsed = 0; elapsed <= static_cast<long>(timeoutSec) * 100; elapsed += 5) {
        if (elapsed > 0) {
            // Through the platform's wait, so that the sandbox can shorten a time-out of many seconds.
            zuvo::platform::SleepMs(50);
        }
        switch (TryOnce(wanted, op)) {
        case Attempt::kTaken:
            return 0;
        case Attempt::kUpgrade:
            ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
            return -1;
        case Attempt::kBusy:
            break;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
    return -1;
}

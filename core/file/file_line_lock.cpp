// The lock of a file's line edits on its lock file beside it.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/file/file_internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"

namespace zuvo::core::file {

namespace {

struct HeldLock {
    pid_t pid;
    dev_t dev;
    ino_t ino;
    int fd;
    int depth;
    std::string path;
};

// Per thread: a flock taken on a second descriptor of the same lock file would wait for the first one, held
// by the same caller, for ever; another thread must wait like another process. A child forked while its
// parent held a lock inherits the table, not the right to edit beside its parent: it closes its copies of
// the parent's descriptors, which would otherwise keep the parent's lock alive after the parent let go.
thread_local std::vector<HeldLock> tHeld;

// Ten seconds of waits of 50 ms.
constexpr int kWaitAttempts = 200;

bool IsOwnLockFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_uid == geteuid() || st.st_uid == 0);
}

} // namespace

int LineFileLock::Take(const char *path)
{
    if (held_) {
        return 0;
    }
    for (auto it = tHeld.begin(); it != tHeld.end();) {
        if (it->pid != getpid()) {
            close(it->fd);
            it = tHeld.erase(it);
        } else {
            ++it;
        }
    }
    const std::string lockPath = std::string(path) + ".lock";
    int attempt = 0;
    for (;;) {
        // Never through a link, and never waiting on a FIFO that someone planted in place of the file.
        UniqueFd fd(open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd && (errno == EROFS || errno == EACCES)) {
            // Nobody can put a rewrite in place in a folder that takes no lock file: the edit goes on alone and
            // fails there, or finds nothing to change, as it would without the lock.
            return 0;
        }
        zuvo::platform::RacePoint(kRaceLineLockOpened, lockPath.c_str());
        struct stat st;
        const bool looked = fd && fstat(fd.get(), &st) == 0;
        if (looked && S_ISREG(st.st_mode) && st.st_nlink == 0) {
            // The holder removed the file as it let go, just after this open found it: the file that stands at
            // the name now is taken instead, as after the flock below.
            continue;
        }
        if (!looked || !IsOwnLockFile(st)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
        for (HeldLock &h : tHeld) {
            if (h.dev == st.st_dev && h.ino == st.st_ino) {
                ++h.depth;
                held_ = true;
                dev_ = st.st_dev;
                ino_ = st.st_ino;
                return 0;
            }
        }
        // A writer holds the lock only for one read and one rename; a holder that keeps it for longer than
        // the wait is stuck, and the edit fails rather than hanging its caller with it.
        while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || ++attempt > kWaitAttempts) {
                ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
                return -1;
            }
            // Through the platform's wait, so that the sandbox can see and shorten it.
            zuvo::platform::SleepMs(50);
        }
        // The holder before removes its lock file while it still holds it: a lock on a file that no longer
        // stands at the name locks nothing, so the file that stands there now is taken instead.
        struct stat now;
        if (lstat(lockPath.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            tHeld.push_back({getpid(), st.st_dev, st.st_ino, fd.get(), 1, lockPath});
            fd.release();
            held_ = true;
            dev_ = st.st_dev;
            ino_ = st.st_ino;
            return 0;
        }
    }
}

void LineFileLock::Release()
{
    if (!held_) {
        return;
    }
    held_ = false;
    for (auto it = tHeld.begin(); it != tHeld.end(); ++it) {
        if (it->pid == getpid() && it->dev == dev_ && it->ino == ino_) {
            if (--it->depth == 0) {
                // Removed before it is let go, so that no lock file is left among the folder's files, and a
                // waiter that then takes the removed one sees that it has to take a new one.
                unlink(it->path.c_str());
                close(it->fd);
                tHeld.erase(it);
            }
            return;
        }
    }
}

} // namespace zuvo::core::file

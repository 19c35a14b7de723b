// Takes a space lock: one System V semaphore, keyed by the lock file, whose value is 1 while the lock is
// free. The claim is made with SEM_UNDO, so the kernel gives it back when the holder dies.
#include <cerrno>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/sem_value.h"
#include "storage/space/space_lock_internal.h"
#include "zuvocore/proc.h"

namespace {

// The key of a lock file, created (empty, never truncated, never through a link) when it is missing.
int LockKeyGet(const char *szFile, key_t *pKey)
{
    struct stat st;
    if (lstat(szFile, &st) != 0) {
        zuvo::core::UniqueFd fd(open(szFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd && errno != EEXIST) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to fopen(%s), errno=%m", __FILE_NAME__, __LINE__, szFile);
            return -1;
        }
    }
    key_t key = ftok(szFile, 0);
    if (key == static_cast<key_t>(-1)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to ftok(%s), errno=%m", __FILE_NAME__, __LINE__, szFile);
        return -1;
    }
    *pKey = key;
    return 0;
}

}  // namespace

extern "C" int ZUVOSpaceLock(int id, int timeout)
{
    // The folder is made on every call: /tmp may have been emptied since the last one. "/tmp/space" itself
    // first, as root's own: made by the tool below it would carry the caller's owner and mask, and a folder
    // or link planted there would take the lock files somewhere else.
    if (ZUVOSpaceTmpFolderCreate() != 0) {
        return -1;
    }
    char *const argv[] = {const_cast<char *>("/bin/mkdir"), const_cast<char *>("-p"),
                          const_cast<char *>(zuvo::storage::detail::kSpaceLockDir), nullptr};
    ZUVLCProcExecArgvEx(argv[0], argv, nullptr);

    const char *szFile = SpaceLockPathGet(id);
    if (szFile == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    key_t key;
    if (LockKeyGet(szFile, &key) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to ftok(%s), errno=%m", __FILE_NAME__, __LINE__, szFile);
        return -1;
    }
    // Other appliance processes, not all of them root, share the set: it stays open to every user.
    int semid = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (semid >= 0) {
        if (zuvo::core::SemValueSet(semid, 0, 1) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d semctl fail (%s) errno = %m", __FILE_NAME__, __LINE__, szFile);
            return -1;
        }
    } else if (errno == EEXIST) {
        semid = semget(key, 1, 0666);
        if (semid < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d semget fail (%s) errno = %m", __FILE_NAME__, __LINE__, szFile);
            return -1;
        }
        int ensured = zuvo::core::SemFirstValueEnsure(semid);
        if (ensured != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %s fail (%s) errno = %m", __FILE_NAME__, __LINE__,
                                ensured == zuvo::core::kSemStatFailed ? "semget" : "semctl", szFile);
            return -1;
        }
    } else {
        return -1;
    }

    struct sembuf op = {0, -1, SEM_UNDO};
    if (timeout == -1) {
        while (semop(semid, &op, 1) != 0) {
            if (errno != EINTR) {
                zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %X errno = %m\n", __FILE_NAME__, __LINE__,
                                    semid);
                return -1;
            }
        }
        return semid;
    }
    struct timespec ts = {timeout, 0};
    if (semtimedop(semid, &op, 1, &ts) != 0) {
        if (errno == EAGAIN) {
            ZUVLC_ERR_SET(ZUVLC_ERR_TIMEOUT);
            return -1;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d semop fail semid %X errno = %m\n", __FILE_NAME__, __LINE__, semid);
        return -1;
    }
    return semid;
}

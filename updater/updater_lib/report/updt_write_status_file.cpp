#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "core/internal.h"
#include "updater/updater_lib/report/report.h"

namespace {

constexpr int kLockRetries = 20;
constexpr useconds_t kLockRetryWaitUs = 337;
constexpr int kLongLockRetries = 500;
constexpr unsigned kLongLockRetryWaitMs = 10;

// Bounded: a reader of the interface may hold the lock, and the update must not wait on it for long
// (21 attempts in all, about 7 ms). A line that must not be lost waits up to about five seconds.
bool TakeLock(int fd, int retry)
{
    const bool longRetry = retry == UPDT_STATUS_RETRY_LONG;
    int retries = longRetry ? kLongLockRetries : kLockRetries;
    for (int attempt = 0;; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (retry == 0 || attempt == retries) {
            return false;
        }
        if (longRetry) {
            // Through the platform's wait, so that a test can let the reader go after a given round.
            zuvo::platform::SleepMs(kLongLockRetryWaitMs);
        } else {
            usleep(kLockRetryWaitUs);
        }
    }
}

// The sandbox appliance's record of every status line written, for tests that must see each one, however fast
// they follow each other, and that therefore cannot poll the file: each line the status files got is appended
// there as "<path>\t<text>\n". Looked for once a run; on the appliance "/.standin" does not exist.
constexpr char kWrittenRecord[] = "/.standin/status_writes";

void RecordWritten(const char *szPath, const char *szText)
{
    static const bool recording = ::access(kWrittenRecord, W_OK) == 0;
    if (!recording) {
        return;
    }
    zuvo::core::UniqueFd fd(::open(kWrittenRecord, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    const std::string line = std::string(szPath) + '\t' + szText + '\n';
    if (fd && ::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        // A record cut short shows as a malformed line to the test that reads it.
    }
}

} // namespace

// Writes szText at offset 0 of the status file szPath under an exclusive non-blocking flock. The file is
// never truncated, so a polling reader never finds it empty; a shorter text overwrites only the start of a
// longer one (the progress line's trailing blanks cover the rest).
// Returns 0, -1 when the file cannot be opened, -2 when the lock is refused, -3 when the write fails.
int UPDTWriteStatusFile(const char *szPath, const char *szText, int fRetry)
{
    if (szPath == nullptr || szText == nullptr) {
        return -1;
    }
    // The updater runs as root and the file lives in /tmp: a link, a second name of another file, another
    // user's file or any FIFO there would have the start of some other file overwritten, or hang the update
    // (a FIFO whose reader stops blocks the write once the pipe is full). Made when missing, never truncated:
    // the interface may be reading it.
    zuvo::core::UniqueFd fd(UPDTReportFileOpen(szPath, O_RDWR | O_CREAT));
    if (!fd) {
        return -1;
    }
    if (!TakeLock(fd.get(), fRetry)) {
        return -2;
    }
    zuvo::core::UniqueFile fp(fdopen(fd.get(), "r+"));
    if (!fp) {
        flock(fd.get(), LOCK_UN);
        return -3;
    }
    fd.release();
    // The text must reach the file before the lock is released: a reader that takes the lock must find
    // the whole line, never a part of it.
    int result = 0;
    if (std::fputs(szText, fp.get()) == EOF || std::fflush(fp.get()) != 0) {
        result = -3;
    }
    flock(fileno(fp.get()), LOCK_UN);
    if (zuvo::core::CloseFile(fp) != 0 && result == 0) {
        result = -3;
    }
    if (result == 0) {
        RecordWritten(szPath, szText);
    }
    return result;
}

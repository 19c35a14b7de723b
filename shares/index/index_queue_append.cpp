#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/lock/run_dir.h"
#include "core/proc/signal_daemon.h"
#include "platform/platform.h"
#include "shares/index/index_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/stat.h"

namespace {

constexpr char kQueueTmp[] = "/var/spool/zuvo_indexing_queue.tmp";
constexpr char kPidFile[] = "/var/run/zuvoindexd.pid";
constexpr char kNotRunningFlag[] = "/tmp/zuvoindex.timestamp";
constexpr int kAttempts = 15;

// The line of a mode after its prefix; false for a mode the daemon does not take.
bool FormatEvent(int mode, const char *path, const char *path2, std::string *pLine)
{
    const char *letter = nullptr;
    bool two = false;
    switch (mode) {
    case ZUVO_INDEX_FILE_ADD:
        letter = "a";
        break;
    case ZUVO_INDEX_FILE_DEL:
        letter = "d";
        break;
    case ZUVO_INDEX_DIR_ADD:
        letter = "A";
        break;
    case ZUVO_INDEX_FILE_RENAME:
        letter = "n";
        two = true;
        break;
    case ZUVO_INDEX_DIR_DEL:
        letter = "D";
        break;
    case ZUVO_INDEX_O_UPPER:
        letter = "O";
        break;
    case ZUVO_INDEX_O_LOWER:
        letter = "o";
        break;
    case ZUVO_INDEX_DIR_RESCAN:
        letter = "R";
        break;
    case ZUVO_INDEX_DIR_RENAME:
        letter = "N";
        two = true;
        break;
    default:
        return false;
    }
    *pLine += std::string(letter) + ":" + path;
    if (two) {
        *pLine += std::string(":") + (path2 != nullptr ? path2 : "");
    }
    *pLine += "\n";
    return true;
}

bool RescanPending(const char *path)
{
    std::string text = std::string("R:") + path;
    char line[8208];
    for (const char *file : {kQueueTmp, ZUVO_MEDIA_INDEX_QUEUE}) {
        if (ZUVLCFileGetLine(file, text.c_str(), line, sizeof(line), ZUVLC_FILE_MATCH_UPPER | ZUVLC_FILE_MATCH_END) >
            0) {
            return true;
        }
    }
    return false;
}

// Writes the line under an exclusive lock, trying up to 15 times a second apart. 0 written; -1 not written
// after all attempts; -2 the write itself failed (the daemon is then not woken).
int WriteLine(const std::string &line)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            zuvo::platform::Sleep(1);
        }
        zuvo::core::UniqueFd fd(::open(ZUVO_MEDIA_INDEX_QUEUE, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0777));
        if (!fd) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %m: failed to open %s", __FILE_NAME__, __LINE__,
                                ZUVO_MEDIA_INDEX_QUEUE);
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to lock: %m", __FILE_NAME__, __LINE__);
            continue;
        }
        int rc = 0;
        if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %m: failed to write %s", __FILE_NAME__, __LINE__, line.c_str());
            rc = -2;
        }
        if (::flock(fd.get(), LOCK_UN) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to unlock: %m", __FILE_NAME__, __LINE__);
        }
        return rc;
    }
    return -1;
}

// Wakes the daemon; a daemon that cannot be signalled is logged once, and the flag file remembers that.
void WakeDaemon()
{
    if (zuvo::core::SignalDaemonByPidFile(kPidFile, "zuvoindexd", SIGUSR1) == 0) {
        ::unlink(kNotRunningFlag);
        return;
    }
    // "/tmp" is open to every user: the flag counts only as root's own file of one name, and is made (open
    // to everyone) only where nothing stands, so that no other file is ever given its mode. What another user
    // put at the name is left there and remembers nothing.
    if (zuvo::core::RunFileEnsure(kNotRunningFlag, 0777) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Indexing daemon is not running", __FILE_NAME__, __LINE__);
    }
}

} // namespace

// Writes one line ("<user>:<flag>:" when szUser is given, the mode's letter, ':', the path and for a rename
// ':' and the old path) to the media-index queue as effective user 0, and wakes the daemon. A rescan already
// pending is not queued again. Returns 0; -1 (an unsupported mode, a path with a line break, a rescan
// pending, or the line not written).
extern "C" int IndexQueueAppend(const char *szPath, const char *szPath2, int mode, const char *szUser, int flag)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // One event per line: a line break in a name would read as further events.
    if (std::strchr(szPath, '\n') != nullptr || (szPath2 != nullptr && std::strchr(szPath2, '\n') != nullptr) ||
        (szUser != nullptr && std::strchr(szUser, '\n') != nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (mode == ZUVO_INDEX_DIR_RESCAN && RescanPending(szPath)) {
        return -1;
    }
    std::string line;
    if (szUser != nullptr) {
        line = std::string(szUser) + ":" + (flag != 0 ? "1" : "0") + ":";
    }
    if (!FormatEvent(mode, szPath, szPath2, &line)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d unsupported mode: %d, path: %s", __FILE_NAME__, __LINE__, mode, szPath);
        return -1;
    }
    if (line.size() >= 8208) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    uid_t saved = ::geteuid();
    if (saved != 0 && ::seteuid(0) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid(0).", __FILE_NAME__, __LINE__);
    }
    int rc = WriteLine(line);
    if (rc != -2) {
        WakeDaemon();
    }
    if (saved != 0 && ::geteuid() != saved && ::seteuid(saved) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid(%u).", __FILE_NAME__, __LINE__,
                            static_cast<unsigned>(saved));
    }
    return rc == 0 ? 0 : -1;
}

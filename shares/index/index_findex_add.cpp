#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/index/index_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"

namespace {

struct ShareHolder {
    ZUVOSHARE *p = nullptr;
    ~ShareHolder() { ZUVOShareFree(p); }
};

// One path of an event: its absolute form and the indexed share that holds it.
struct Located {
    zuvo::core::UniqueMalloc<char> abs;
    ShareHolder share;
    bool inRecycle = false;
};

// Finds the share of a path that may be indexed. False with 0x0D00 (or 0xD200 for a share without file
// indexing).
bool Locate(const char *path, Located *pOut)
{
    pOut->abs.reset(IndexFindexShareAttrGet(path));
    if (!pOut->abs) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    // The queue holds one event per line: a name with a line break would be read as further events.
    if (std::strchr(pOut->abs.get(), '\n') != nullptr || !IndexFindexIsValidPath(pOut->abs.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    if (ZUVOShareGetByAttrStr(pOut->abs.get(), ZUVO_SHARE_ATTR_PATH, &pOut->share.p) != 0) {
        // A busy share database loses the event, unlike a path outside every share: that is worth a line.
        if (ZUVLCErrGet() == ZUVLC_ERR_LOCK_TIMEOUT) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d share lookup of %s timed out, event not queued", __FILE_NAME__,
                                __LINE__, pOut->abs.get());
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return false;
    }
    if ((pOut->share.p->flags & ZUVO_SHARE_FILEINDEX) == 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_OFF);
        return false;
    }
    pOut->inRecycle = IndexFindexIsInRecycle(pOut->share.p->szPath, pOut->abs.get()) == 1;
    return true;
}

// The path relative to the share folder at sharePath: the text after it and its '/', empty for the folder
// itself, never past the end of the path.
const char *Relative(const char *abs, const char *sharePath)
{
    size_t len = std::strlen(sharePath);
    if (std::strncmp(abs, sharePath, len) != 0) {
        return nullptr;
    }
    if (abs[len] == '\0') {
        return abs + len;
    }
    return abs[len] == '/' ? abs + len + 1 : nullptr;
}

bool RescanPending(const std::string &queue)
{
    char line[16];
    for (const std::string &file : {queue + ".tmp", queue}) {
        if (ZUVLCFileGetLine(file.c_str(), "R:", line, sizeof(line), ZUVLC_FILE_MATCH_UPPER | ZUVLC_FILE_MATCH_END) >
            0) {
            return true;
        }
    }
    return false;
}

// Opens the queue for appending, creating it when it is missing. Writers that find it locked out by
// permissions or that cannot create it yet wait a second and try again, up to 16 times. The metadata folder
// is open to every user, so a link found in the queue's place is refused rather than followed: it would let
// anyone have lines appended to a file of their choosing.
int OpenQueue(const std::string &queue)
{
    int failures = 0;
    while (failures < 16) {
        int fd = ::open(queue.c_str(), O_RDWR | O_APPEND | O_SYNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        if (errno == ENOENT) {
            // O_APPEND as well: a writer that opened the file another one created meanwhile appends at once.
            fd = ::open(queue.c_str(), O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_SYNC | O_CLOEXEC, 0777);
            if (fd >= 0) {
                return fd;
            }
            if (errno == EEXIST) {
                continue;
            }
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s (%s).", __FILE_NAME__, __LINE__, queue.c_str(),
                                std::strerror(errno));
        } else if (errno != EACCES) {
            return -1;
        }
        ++failures;
        zuvo::platform::Sleep(1);
    }
    return -1;
}

int Append(const char *sharePath, int op, const char *rel, const char *rel2)
{
    if (rel == nullptr || (op == ZUVO_FINDEX_RENAME && rel2 == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char queue[4096];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, sharePath, ZUVO_FINDEX_QUEUE_NAME, queue, sizeof(queue)) != 0) {
        return -1;
    }
    if (op == ZUVO_FINDEX_REINDEX && RescanPending(queue)) {
        return 0;
    }
    char line[8192];
    int n = 0;
    switch (op) {
    case ZUVO_FINDEX_ADD_COPY:
        n = std::snprintf(line, sizeof(line), "a:%s\n", rel);
        break;
    case ZUVO_FINDEX_DEL_MOVE:
        n = std::snprintf(line, sizeof(line), "d:%s\n", rel);
        break;
    case ZUVO_FINDEX_ADD:
        n = std::snprintf(line, sizeof(line), "A:%s\n", rel);
        break;
    case ZUVO_FINDEX_RENAME:
        n = std::snprintf(line, sizeof(line), "N:%s:%s\n", rel, rel2);
        break;
    case ZUVO_FINDEX_UPDATE:
        n = std::snprintf(line, sizeof(line), "U:%s\n", rel);
        break;
    case ZUVO_FINDEX_DELETE:
        n = std::snprintf(line, sizeof(line), "D:%s\n", rel);
        break;
    case ZUVO_FINDEX_REINDEX:
        n = std::snprintf(line, sizeof(line), "R:\n");
        break;
    default:
        break;
    }
    zuvo::core::UniqueFd fd(OpenQueue(queue));
    if (!fd) {
        return -1;
    }
    if (::flock(fd.get(), LOCK_EX) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to lock file. (%s)", __FILE_NAME__, __LINE__, std::strerror(errno));
        return -1;
    }
    int rc = 0;
    if (n > 0 && ::write(fd.get(), line, static_cast<size_t>(n)) != n) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write data. (%s)", __FILE_NAME__, __LINE__, std::strerror(errno));
        rc = -1;
    }
    if (::flock(fd.get(), LOCK_UN) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to unlock file. (%s)", __FILE_NAME__, __LINE__,
                            std::strerror(errno));
    }
    return rc;
}

} // namespace

namespace zuvo::shares::index {

int FindexQueueReindex(const char *szSharePath)
{
    return Append(szSharePath, ZUVO_FINDEX_REINDEX, "", nullptr);
}

} // namespace zuvo::shares::index

// Appends the event line of op (1 "a:", 2 "d:", 3 "A:", 4 "N:" new and old path, 5 "U:", 6 "D:", 7 none,
// 8 "R:") to the queue of the share that holds szPath, with paths relative to the share folder. A rename
// into a recycle bin is queued as the removal of the old path, one out of it as the addition of the new
// one. Returns 0 appended or nothing due; -1 (0xD100, 0xD200, 0x0D00, or a queue failure, logged).
extern "C" int ZUVOIndexFindexAdd(const char *szPath, const char *szPath2, int op)
{
    if (IndexSupportFlagsInit() != 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_UNSUPPORTED);
        return -1;
    }
    if (szPath == nullptr || (op == ZUVO_FINDEX_RENAME && szPath2 == nullptr) || op < ZUVO_FINDEX_ADD_COPY ||
        op > ZUVO_FINDEX_REINDEX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    Located target;
    if (!Locate(szPath, &target)) {
        return -1;
    }
    const char *sharePath = target.share.p->szPath;
    if (op != ZUVO_FINDEX_RENAME) {
        const char *rel = Relative(target.abs.get(), sharePath);
        if (target.inRecycle || rel == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        return Append(sharePath, op, rel, nullptr);
    }
    Located old;
    if (!Locate(szPath2, &old)) {
        return -1;
    }
    const char *oldSharePath = old.share.p->szPath;
    if (target.inRecycle && old.inRecycle) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (target.inRecycle) {
        return Append(oldSharePath, ZUVO_FINDEX_DELETE, Relative(old.abs.get(), oldSharePath), nullptr);
    }
    if (old.inRecycle) {
        return Append(sharePath, ZUVO_FINDEX_ADD, Relative(target.abs.get(), sharePath), nullptr);
    }
    // An old path in another share is given relative to its own share: the new share's length would cut it
    // at a place that means nothing, or past its end.
    const char *oldRel = Relative(old.abs.get(), sharePath);
    if (oldRel == nullptr) {
        oldRel = Relative(old.abs.get(), oldSharePath);
    }
    const char *rel = Relative(target.abs.get(), sharePath);
    if (rel == nullptr || oldRel == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return Append(sharePath, ZUVO_FINDEX_RENAME, rel, oldRel);
}

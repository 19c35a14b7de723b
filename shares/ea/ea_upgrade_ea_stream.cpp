#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/race_point.h"
#include "shares/ea/ea_internal.h"

namespace {

struct DirCloser {
    void operator()(DIR *d) const { ::closedir(d); }
};

// The attribute files of an old per-file folder: regular files whose names neither begin "ZUVO" (the files
// of other services) nor hold ':' (other side files). Links are not followed, so that a link planted in the
// folder cannot pull another file's content into the stream. The newest access time comes with them.
std::vector<std::string> OldAttributeFiles(const char *dir, time_t *pNewest)
{
    std::vector<std::string> names;
    *pNewest = 0;
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir));
    if (!d) {
        return names;
    }
    while (const char *name = EAUpgradeDirRead(d.get())) {
        if (std::strncmp(name, "ZUVO", 4) == 0 || std::strchr(name, ':') != nullptr) {
            continue;
        }
        struct stat st;
        if (::fstatat(::dirfd(d.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        names.emplace_back(name);
        *pNewest = std::max(*pNewest, st.st_atime);
    }
    return names;
}

// Reads one old attribute file whole. False with the code recorded.
bool ReadAttributeFile(const char *path, std::string *pContent)
{
    struct stat st;
    if (::lstat(path, &st) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return false;
    }
    zuvo::core::UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    }
    pContent->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof(buf));
        if (n < 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return false;
        }
        if (n == 0) {
            break;
        }
        try {
            pContent->append(buf, static_cast<size_t>(n));
        } catch (const std::bad_alloc &) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return false;
        }
    }
    if (pContent->size() < static_cast<size_t>(st.st_size)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    return true;
}

} // namespace

// Converts the extended attributes of an older release, one file per attribute in <dir>/@eaDir/<name>/, into
// the stream file <dir>/@eaDir/<name>@ZuvoEAStream; or, when the file's "._" AppleDouble file is at least as
// recent as those, adopts that file as the stream (both share one format). Old attribute files are deleted
// only once they are in the stream, and the per-file folder goes when that left it empty.
// Returns 0 converted, 1 the stream exists, 2 nothing to convert; -1 (0x2800, 0x0900, 0x3900).
extern "C" int EAUpgradeEAStream(const char *szPath)
{
    char newPath[ZUVO_EA_MAXPATH + 1];
    char oldDir[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FLAT, szPath, ZUVO_EA_STREAM_NAME, newPath, sizeof(newPath)) != 0 ||
        ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szPath, oldDir, sizeof(oldDir)) != 0) {
        return -1;
    }
    struct stat st;
    if (::lstat(newPath, &st) == 0) {
        return ZUVO_EA_UPGRADE_EXISTS;
    }
    time_t oldTime = 0;
    std::vector<std::string> names = OldAttributeFiles(oldDir, &oldTime);
    char adPath[ZUVO_EA_MAXPATH + 1];
    if (ZUVOEAADPath(szPath, adPath, sizeof(adPath)) != 0) {
        return ZUVLCErrGet() == ZUVO_ERR_EA_NAME_TOO_LONG ? ZUVO_EA_UPGRADE_DONE : -1;
    }
    time_t adTime = 0;
    if (ZUVOEACheckADFile(adPath) == 0 && ::stat(adPath, &st) == 0) {
        adTime = st.st_atime;
    }
    if (oldTime == 0 && adTime == 0) {
        return ZUVO_EA_UPGRADE_NOTHING;
    }
    if (adTime != 0 && adTime >= oldTime) {
        char eaDir[ZUVO_EA_MAXPATH + 1];
        if (ZUVOEADirPath(ZUVO_EA_TYPE_FLAT, szPath, eaDir, sizeof(eaDir)) != 0 || ZUVOEAMkdir(0, eaDir) != 0) {
            return -1;
        }
        if (::rename(adPath, newPath) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
            return -1;
        }
        return ZUVO_EA_UPGRADE_DONE;
    }
    // "@eaDir" is open to every user: whatever appeared at the new name since the look above (a link to a
    // file of root's, a FIFO) is not written through; it counts as a stream that exists.
    zuvo::platform::RacePoint(zuvo::platform::kRaceEaStreamCreate, newPath);
    zuvo::core::UniqueFd fd(::open(newPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0777));
    if (!fd) {
        if (errno == EEXIST) {
            return ZUVO_EA_UPGRADE_EXISTS;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    ZUVOEASTREAM *stream = ZUVOEASOpen(fd.get(), ZUVO_EAS_LOCK_WRITE);
    if (stream == nullptr) {
        return -1;
    }
    std::string content;
    for (const std::string &name : names) {
        char attrPath[ZUVO_EA_MAXPATH + 1];
        if (EAPath(ZUVO_EA_TYPE_FOLDER, szPath, name.c_str(), attrPath, sizeof(attrPath)) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d cannot EAPath[%s][%s] ZuvoErr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                szPath, name.c_str(), ZUVLC_ERR_ARGS);
            continue;
        }
        if (!ReadAttributeFile(attrPath, &content)) {
            continue;
        }
        if (ZUVOEASWrite(stream, name.c_str(), content.data(), static_cast<int>(content.size()), 0,
                         ZUVO_EAS_WRITE_REPLACE) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOEASWrite error, ZuvoErr=" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            continue;
        }
        ::unlink(attrPath);
    }
    ZUVOEASClose(stream);
    fd.reset();
    if (::rmdir(oldDir) != 0 && errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
        return -1;
    }
    return ZUVO_EA_UPGRADE_DONE;
}

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/meta_kernel.h"
#include "platform/race_point.h"
#include "shares/ea/ea_internal.h"
#include "zuvocore/stat.h"

namespace {

constexpr uint32_t kEntryFinderInfo = 9;
constexpr uint32_t kEntryAfpFileInfo = 14;
constexpr unsigned kAfpReadOnly = 0x0020;
constexpr unsigned kAfpInvisible = 0x0001;
constexpr unsigned kFinderInvisible = 0x4000;

uint32_t Get32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool Read16At(int fd, uint64_t offset, unsigned *pValue)
{
    unsigned char b[2];
    if (::pread(fd, b, 2, static_cast<off_t>(offset)) != 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    *pValue = (unsigned{b[0]} << 8) | b[1];
    return true;
}

// The Mac read-only and invisible states that the moved AppleDouble file records: the AFP file information's
// attribute word and the Finder flags. False (code recorded) when the file is not one that says.
bool MacStates(int fd, bool *pReadOnly, bool *pInvisible)
{
    unsigned char head[26];
    if (::pread(fd, head, sizeof(head), 0) != static_cast<ssize_t>(sizeof(head))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    if (Get32(head + 4) != 0x00020000) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return false;
    }
    unsigned count = (unsigned{head[24]} << 8) | head[25];
    int64_t finderInfo = -1;
    int64_t afpInfo = -1;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char desc[12];
        if (::pread(fd, desc, sizeof(desc), static_cast<off_t>(26 + 12 * i)) != static_cast<ssize_t>(sizeof(desc))) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return false;
        }
        uint32_t id = Get32(desc);
        if (id == kEntryFinderInfo) {
            finderInfo = Get32(desc + 4);
        } else if (id == kEntryAfpFileInfo) {
            afpInfo = Get32(desc + 4);
        }
    }
    if (finderInfo < 0 && afpInfo < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return false;
    }
    unsigned word = 0;
    if (afpInfo >= 0) {
        if (!Read16At(fd, static_cast<uint64_t>(afpInfo) + 2, &word)) {
            return false;
        }
        *pReadOnly = (word & kAfpReadOnly) != 0;
        *pInvisible = (word & kAfpInvisible) != 0;
    }
    if (finderInfo >= 0) {
        if (!Read16At(fd, static_cast<uint64_t>(finderInfo) + 8, &word)) {
            return false;
        }
        *pInvisible = *pInvisible || (word & kFinderInvisible) != 0;
    }
    return true;
}

// Gives the data file the Mac states. The file lies in a folder where other users may swap it for a link (to
// /etc/shadow, say) while root converts: it is opened without following a link, must be a file or a folder,
// and is changed only through that descriptor. Anything else is left alone.
void CarryStates(const char *szPath, bool readOnly, bool invisible)
{
    zuvo::platform::RacePoint(zuvo::platform::kRaceEaResourceStates, szPath);
    zuvo::core::UniqueFd fd(::open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    ZUVOSTAT xst = {};
    if (!fd || ZUVLCFileFStat(fd.get(), ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR, &xst) != 0 ||
        (!S_ISREG(xst.st_mode) && !S_ISDIR(xst.st_mode))) {
        return;
    }
    readOnly = readOnly || (xst.st_mode & 0222) == 0;
    invisible = invisible || (xst.st_dosattr & ZUVO_DOS_ATTR_HIDDEN) != 0;
    const mode_t mode = xst.st_mode & 07777;
    ::fchmod(fd.get(), readOnly ? (mode & ~0222) : (mode | 0222));
    // The kernel call takes a path only: the descriptor's own name in /proc names this very file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    zuvo::platform::FileAttrCall(self.c_str(),
                                 invisible ? zuvo::platform::kFileAttrSetHidden : zuvo::platform::kFileAttrClearHidden);
}

} // namespace

// Moves the resource fork of an older release, <dir>/@eaDir/<name>/ZUVO:Resource, to <dir>/@eaDir/<name>@
// ZuvoResource, carries the Mac read-only and invisible states it records over to the file's mode and DOS
// hidden attribute, and removes the per-file folder when that left it empty. The move is what counts: a fork
// whose states cannot be read leaves its code recorded and still converts.
// Returns 0 converted, 1 the new side file exists, 2 nothing to convert; -1 (0x2800, 0x3900).
extern "C" int EAUpgradeResource(const char *szPath)
{
    char oldPath[ZUVO_EA_MAXPATH + 1];
    char newPath[ZUVO_EA_MAXPATH + 1];
    char oldDir[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, szPath, ZUVO_EA_OLD_RESOURCE_NAME, oldPath, sizeof(oldPath)) != 0 ||
        EAPath(ZUVO_EA_TYPE_FLAT, szPath, ZUVO_EA_RESOURCE_NAME, newPath, sizeof(newPath)) != 0 ||
        ZUVOEADirPath(ZUVO_EA_TYPE_FOLDER, szPath, oldDir, sizeof(oldDir)) != 0) {
        return -1;
    }
    struct stat st;
    if (::lstat(newPath, &st) == 0) {
        return ZUVO_EA_UPGRADE_EXISTS;
    }
    if (::lstat(oldPath, &st) != 0) {
        return ZUVO_EA_UPGRADE_NOTHING;
    }
    if (::rename(oldPath, newPath) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        return -1;
    }
    // The moved entry came from a folder every user may write: a FIFO must not hang the conversion, nor a link
    // lend it another file's states.
    zuvo::core::UniqueFd fd(::open(newPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    bool readOnly = false;
    bool invisible = false;
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    } else if (MacStates(fd.get(), &readOnly, &invisible)) {
        CarryStates(szPath, readOnly, invisible);
    }
    fd.reset();
    if (::rmdir(oldDir) != 0 && errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_REMOVE);
        return -1;
    }
    return ZUVO_EA_UPGRADE_DONE;
}

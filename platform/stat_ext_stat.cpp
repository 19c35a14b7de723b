/*
 * Builds the extended stat reply from statx and two text attributes. The public calls differ only
 * in how they name the file: StatPath resolves the letter case if asked, ExtFStat uses the
 * descriptor, and both pack the choice into a Target. Fill then runs statx first and writes just
 * the field groups that flags selects. It reads the attributes through the same Target, so a final
 * link is followed, or not, alike for both sources.
 */
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include "platform/stat.h"

namespace zuvo::platform {

namespace {

// Where the file is and how to reach its extended attributes: by descriptor, by path, or by path without
// following a final link.
struct Target {
    // A descriptor of 0 or more takes precedence over path and follow. path is borrowed, so its
    // text must outlive the Target.
    int fd = -1;
    const char *path = nullptr;
    bool follow = true;

    ssize_t GetXattr(const char *name, char *buf, size_t size) const
    {
        if (fd >= 0) {
            return fgetxattr(fd, name, buf, size);
        }
        return follow ? getxattr(path, name, buf, size) : lgetxattr(path, name, buf, size);
    }
};

// Reads a small text attribute; an absent one (or a file system without user attributes) is an empty text.
std::string ReadTextXattr(const Target &target, const char *name)
{
    char buf[64];
    // At most 63 bytes fit; a longer value fails with ERANGE and, like other errors, reads as
    // empty text.
    ssize_t n = target.GetXattr(name, buf, sizeof(buf) - 1);
    if (n <= 0) {
        return {};
    }
    return std::string(buf, static_cast<size_t>(n));
}

// Accepts what SetCreateTime writes: "5.7" gives 5 s and 7 ns, while "5", "5.7x" and more than
// 999999999 ns are refused. *pTime is set only on success, so Fill's zero time survives a bad
// text.
bool ParseCreateTime(std::string_view text, struct timespec *pTime)
{
    long long sec = 0;
    long nsec = 0;
    const char *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, sec);
    if (ec != std::errc() || p == end || *p != '.') {
        return false;
    }
    auto [q, ec2] = std::from_chars(p + 1, end, nsec);
    if (ec2 != std::errc() || q != end || nsec < 0 || nsec > 999999999) {
        return false;
    }
    pTime->tv_sec = static_cast<time_t>(sec);
    pTime->tv_nsec = nsec;
    return true;
}

int Fill(const Target &target, int flags, ZUVOSTAT *pSt)
{
    struct statx stx {};
    // AT_EMPTY_PATH with an empty name makes statx describe the descriptor itself. The call is
    // made whatever flags asks for, since it is what reports a missing file: ReadTextXattr turns
    // its errors into empty text.
    int rc = target.fd >= 0 ? statx(target.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx)
                            : statx(AT_FDCWD, target.path, target.follow ? 0 : AT_SYMLINK_NOFOLLOW,
                                    STATX_BASIC_STATS | STATX_BTIME, &stx);
    if (rc != 0) {
        return -1;
    }
    if (flags & ZUVOST_FLAG_STAT) {
        pSt->st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        pSt->st_ino = stx.stx_ino;
        pSt->st_mode = stx.stx_mode;
        pSt->st_nlink = stx.stx_nlink;
        pSt->st_uid = stx.stx_uid;
        pSt->st_gid = stx.stx_gid;
        pSt->st_rdev = makedev(stx.stx_rdev_major, stx.stx_rdev_minor);
        pSt->st_size = static_cast<long long>(stx.stx_size);
        pSt->st_blksize = stx.stx_blksize;
        pSt->st_blocks = static_cast<long long>(stx.stx_blocks);
        pSt->st_atim = {static_cast<time_t>(stx.stx_atime.tv_sec), static_cast<long>(stx.stx_atime.tv_nsec)};
        pSt->st_mtim = {static_cast<time_t>(stx.stx_mtime.tv_sec), static_cast<long>(stx.stx_mtime.tv_nsec)};
        pSt->st_ctim = {static_cast<time_t>(stx.stx_ctime.tv_sec), static_cast<long>(stx.stx_ctime.tv_nsec)};
    }
    if (flags & ZUVOST_FLAG_CREATE_TIME) {
        struct timespec created {};
        // A time set explicitly comes first; the birth time counts only if stx_mask says the file
        // system supplied it, else {0, 0} stays.
        if (!ParseCreateTime(ReadTextXattr(target, kCreateTimeXattr), &created) && (stx.stx_mask & STATX_BTIME)) {
            created = {static_cast<time_t>(stx.stx_btime.tv_sec), static_cast<long>(stx.stx_btime.tv_nsec)};
        }
        pSt->st_crtim = created;
    }
    if (flags & ZUVOST_FLAG_DOS_ATTR) {
        std::string text = ReadTextXattr(target, kDosAttrXattr);
        unsigned int bits = 0;
        std::from_chars(text.data(), text.data() + text.size(), bits);
        pSt->st_dosattr = bits;
    }
    return 0;
}

int StatPath(const char *path, int flags, ZUVOSTAT *pSt, bool follow)
{
    if (path == nullptr || pSt == nullptr) {
        errno = EFAULT;
        return -1;
    }
    try {
        if (flags & ZUVOST_IS_CASELESS) {
            std::string resolved;
            if (ResolveCaseless(path, &resolved) != 0) {
                return -1;
            }
            // resolved must live until Fill returns, as Target keeps only the pointer. Resolution
            // leaves a final link unfollowed, so follow still decides here.
            return Fill(Target{-1, resolved.c_str(), follow}, flags, pSt);
        }
        return Fill(Target{-1, path, follow}, flags, pSt);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
}

} // namespace

int ExtStat(const char *path, int flags, ZUVOSTAT *pSt)
{
    return StatPath(path, flags, pSt, true);
}

int ExtLStat(const char *path, int flags, ZUVOSTAT *pSt)
{
    return StatPath(path, flags, pSt, false);
}

int ExtFStat(int fd, int flags, ZUVOSTAT *pSt)
{
    if (fd < 0 || pSt == nullptr) {
        errno = EBADF;
        return -1;
    }
    // A descriptor carries no path whose letter case could be resolved.
    if (flags & ZUVOST_IS_CASELESS) {
        errno = EINVAL;
        return -1;
    }
    return Fill(Target{fd, nullptr, true}, flags, pSt);
}

} // namespace zuvo::platform

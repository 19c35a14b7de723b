/*
 * Carries the small steps that copies and moves share: metadata put on a finished copy, path
 * splitting, and the emptying and restoring of a move's target. The metadata setters return
 * nothing and only log a failure, so a copy goes on without the owner, times or DOS bits it could
 * not get. The target functions work in sequence around one SetAside record: ClearMoveTarget fills
 * it, then either SetAsideDrop deletes the source kept there or SetAsideRestore renames it back.
 * An empty folder field in that record means there is nothing to undo.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <syslog.h>

#include "platform/meta_kernel.h"
#include <sys/stat.h>

#include "shares/copy/copy_internal.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_move.h"
#include "zuvostorage/fs.h"

namespace zuvo::shares::copy {

// Bits are only ever added: one missing from attr is left as it stands on fd, and a failed bit
// does not stop the next.
void SetDosBits(int fd, unsigned attr, const char *path, int priority)
{
    if ((attr & ZUVO_DOS_ATTR_ARCHIVE) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetArchive) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_ARCHIVE(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
    if ((attr & ZUVO_DOS_ATTR_HIDDEN) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetHidden) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_HIDDEN(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
    if ((attr & ZUVO_DOS_ATTR_SYSTEM) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetSystem) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_SYSTEM(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
}

void SetOwner(int fd, const ZUVO_COPY_OPT &opt, const ZUVOSTAT &src)
{
    uid_t uid;
    gid_t gid;
    // Only the value 1 keeps the source's owner, and the fchown is then tried without root as
    // well.
    if (opt.keepOwner == 1) {
        uid = src.st_uid;
        gid = src.st_gid;
    } else if (::geteuid() == 0) {
        // An id of 0 in the options means "not named": uid 0 and gid 0 give 1024 and 100, so root
        // cannot be asked for here.
        uid = OwnerUid(opt);
        gid = OwnerGid(opt);
    } else {
        // Without root the new file stays with the owner it was created under.
        return;
    }
    if (::fchown(fd, uid, gid) != 0) {
        int err = errno;
        platform::Log(LOG_ERR, "%s:%d failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", __FILE_NAME__,
                      __LINE__, static_cast<unsigned>(uid), static_cast<unsigned>(gid), err);
    }
}

void SetTimes(const char *path, const ZUVOSTAT &st)
{
    struct timespec times[3] = {st.st_atim, st.st_mtim, st.st_crtim};
    // A file system without creation times reports 0 or -1: there is nothing to carry then.
    int flags = ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_NOFOLLOW;
    if (st.st_crtim.tv_sec > 0) {
        flags |= ZUVLC_UTIME_CREATE;
    }
    if (ZUVLCFileUTime(path, flags, times) != 0) {
        int err = errno;
        platform::Log(LOG_ERR, "%s:%d ZUVLCFileUTime(%s) (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
}

} // namespace zuvo::shares::copy

namespace zuvo::shares::copy {

std::string Dirname(const char *path)
{
    std::string p(path);
    // Stopping at one character keeps "/" itself. "/a/b/" becomes "/a/b", whose last slash is at
    // 2, giving "/a".
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string Basename(const char *path)
{
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    size_t slash = p.rfind('/');
    // "/a/b/" gives "b", while "/" gives an empty string, since nothing follows its slash.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int FsTypeOf(const char *path)
{
    int fs = ZUVOGetFSType(path, 0);
    if (fs == -1) {
        int err = errno;
        platform::Log(LOG_ERR, "%s:%d failed to statfs %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, path, err);
        // Any other errno adds no code here, so the error record stays as ZUVOGetFSType left it.
        if (err == EIO || err == ENOENT || err == ENOTDIR) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_IO);
        } else if (err == EACCES) {
            ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
        }
    }
    return fs;
}

int RemoveShareDir(const char *path)
{
    // What stands afterwards tells, since the removal reports no failure; one that failed for a moment (the
    // tool could not be started) is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ZUVLCErrSet(0);
        SHAREIRemoveDir(path, 0);
        struct stat st;
        // Only ENOENT proves the path gone; another lstat error counts as still standing. A path
        // that never existed therefore succeeds too.
        if (::lstat(path, &st) != 0 && errno == ENOENT) {
            ZUVLCErrSet(0);
            return 0;
        }
    }
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
    return -1;
}

std::string MakeStagingDir(const std::string &tmpDir, const std::string &name)
{
    std::string pattern = tmpDir + "/" + name + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards. The folder is created with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::string();
    }
    return pattern;
}

int FolderIsEmpty(const char *szPath, int *pErr)
{
    DIR *dir = ::opendir(szPath);
    if (dir == nullptr) {
        *pErr = errno;
        return -1;
    }
    int empty = 1;
    while (struct dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = 0;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

Found FolderEmptiness(const char *szPath)
{
    // lstat keeps a link to a folder from passing as that folder; it is reported as Other.
    struct stat st;
    if (::lstat(szPath, &st) != 0) {
        return Found::Nothing;
    }
    if (!S_ISDIR(st.st_mode)) {
        return Found::Other;
    }
    int err = 0;
    const int empty = FolderIsEmpty(szPath, &err);
    // The -1 of a folder that does not open becomes Other, so it is never mistaken for an empty
    // one that may be removed.
    return empty == 1 ? Found::EmptyFolder : empty == 0 ? Found::FolderWithContent : Found::Other;
}

int ClearMoveTarget(const char *szSrc, const char *szDst, const std::string &asideDir, SetAside &aside)
{
    aside = SetAside();
    const Found emptiness = FolderEmptiness(szDst);
    if (emptiness == Found::Nothing) {
        return 0;
    }
    // This test must come before the one for an empty folder, or an empty source moved onto itself
    // would be deleted instead of set aside.
    if (std::strcmp(szSrc, szDst) == 0) {
        std::string folder = MakeStagingDir(asideDir, Basename(szDst));
        // With szDst "/v/a" and asideDir "/v/@tmp", the source goes to a path like
        // "/v/@tmp/a.Ab12Cd/a". A rename cannot cross file systems, so asideDir has to be on the
        // same one as szDst.
        std::string path = folder + "/" + Basename(szDst);
        if (folder.empty() || ::renameat2(AT_FDCWD, szDst, AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
            int err = errno;
            if (!folder.empty()) {
                ::rmdir(folder.c_str());
            }
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_PLACE);
            // The rmdir above may have changed errno; the log's %m needs that of the failed step.
            errno = err;
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set %s aside into %s, errno=%d/%m", __FILE_NAME__, __LINE__,
                                szDst, asideDir.c_str(), err);
            return -1;
        }
        ZUVOEARename(szDst, path.c_str(), -1, nullptr);
        // Filled only after the rename succeeded, so a non-empty record means that the source
        // really is at path.
        aside = SetAside{folder, path};
        return 0;
    }
    if (emptiness == Found::EmptyFolder) {
        return RemoveShareDir(szDst);
    }
    ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
    return -1;
}

void SetAsideDrop(SetAside &aside)
{
    if (aside.folder.empty()) {
        return;
    }
    // Deletes the private folder together with the source in it. RemoveShareDir also resets or
    // replaces the error record on the way.
    if (RemoveShareDir(aside.folder.c_str()) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__,
                            __LINE__, aside.folder.c_str());
    }
    // Reset even after a failed removal, which turns a later SetAsideRestore into a no-op.
    aside = SetAside();
}

int SetAsideRestore(SetAside &aside, const char *szDst)
{
    if (aside.folder.empty()) {
        return 0;
    }
    // The record describes why the placing failed; it is saved here and put back on both outcomes,
    // so the caller still reports that cause.
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    int rc = 0;
    // RENAME_NOREPLACE makes this fail if anything has appeared at szDst. The record then stays
    // filled, so the caller still knows where the data is.
    if (::renameat2(AT_FDCWD, aside.path.c_str(), AT_FDCWD, szDst, RENAME_NOREPLACE) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to put %s back at %s, errno=%d/%m; the data is kept there",
                            __FILE_NAME__, __LINE__, aside.path.c_str(), szDst, errno);
        rc = -1;
    } else {
        // Repeats the call of ClearMoveTarget with the two paths swapped, again only once the
        // rename has succeeded.
        ZUVOEARename(aside.path.c_str(), szDst, -1, nullptr);
        ::rmdir(aside.folder.c_str());
        aside = SetAside();
    }
    ZUVLCErrSetEx(code, file, line);
    return rc;
}

ZUVO_COPY_OPT MoveOptions(const ZUVO_COPY_OPT *pOpt)
{
    // A record that was given is copied unchanged, even with keepOwner 0. Only NULL gets the
    // defaults below, unlike Options(), where NULL reads as all zeros.
    if (pOpt != nullptr) {
        return *pOpt;
    }
    ZUVO_COPY_OPT opt = {};
    opt.keepOwner = 1;
    opt.copyAcl = 1;
    return opt;
}

} // namespace zuvo::shares::copy

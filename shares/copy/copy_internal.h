// Internals of the copy code: the option record's defaults, the external tools it runs, and the error report
// that every failing step makes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoshares/copy.h"

namespace zuvo::shares::copy {

// Every path of the copy is built in a buffer of this size.
inline constexpr int kPathMax = 4096;
// File-system codes of ZUVOGetFSType that change what a copy does.
inline constexpr int kFsEncrypted = 0;
inline constexpr int kFsFat = 1;
// Owner and group of copies made as root when the options name none.
inline constexpr uint32_t kDefaultUid = 1024;
inline constexpr uint32_t kDefaultGid = 100;
inline constexpr const char kAclTool[] = "/usr/zuvo/bin/zuvoacltool";

// A NULL option record reads as all fields 0.
inline const ZUVO_COPY_OPT &Options(const ZUVO_COPY_OPT *pOpt)
{
    static const ZUVO_COPY_OPT kNone = {};
    return pOpt != nullptr ? *pOpt : kNone;
}

inline int MediaIndexFlag(const ZUVO_COPY_OPT &opt)
{
    return opt.noMediaIndex == 1 ? 0 : 1;
}

inline uint32_t OwnerUid(const ZUVO_COPY_OPT &opt)
{
    return opt.uid != 0 ? opt.uid : kDefaultUid;
}

inline uint32_t OwnerGid(const ZUVO_COPY_OPT &opt)
{
    return opt.gid != 0 ? opt.gid : kDefaultGid;
}

// Records code (0: a step that records none, or whose callee did) and tells the caller's onError of path with
// the code on record; returns -1 for the caller's return.
inline int Fail(const ZUVO_COPY_OPT &opt, const char *path, int code, const char *file, int line)
{
    if (code != 0) {
        ZUVLCErrSetEx(code, file, line);
    }
    if (opt.onError != nullptr) {
        opt.onError(path, code != 0 ? code : ZUVLCErrGet());
    }
    return -1;
}
#define COPY_FAIL(opt, path, code) ::zuvo::shares::copy::Fail((opt), (path), (code), __FILE_NAME__, __LINE__)

// Runs a program with its arguments (no shell), output discarded. The exit status; -1 when it could not run.
inline int Run(const char *prog, const char *a1, const char *a2 = nullptr, const char *a3 = nullptr)
{
    char *argv[] = {const_cast<char *>(prog), const_cast<char *>(a1), const_cast<char *>(a2), const_cast<char *>(a3),
                    nullptr};
    return ZUVLCProcExecArgvEx(prog, argv, nullptr);
}

// The ACL tool's copy of one path's access-control list; a tool that cannot run is logged.
inline void CopyAcl(const char *src, const char *dst)
{
    if (Run(kAclTool, "-copy", src, dst) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to copy ACL from [%s] to [%s]", __FILE_NAME__, __LINE__, src, dst);
    }
}

// Effective user id 0 for the holder's life (the process's id comes back at the end), with the log lines of
// the time setting.
class EuidZero {
public:
    EuidZero() : saved_(::geteuid())
    {
        if (saved_ != 0 && ::seteuid(0) != 0) {
            int err = errno;
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to seteuid to %d(errno:%d %m)", __FILE_NAME__, __LINE__, 0, err);
        }
    }
    EuidZero(const EuidZero &) = delete;
    EuidZero &operator=(const EuidZero &) = delete;
    ~EuidZero()
    {
        if (saved_ != 0 && ::geteuid() != saved_ && ::seteuid(saved_) != 0) {
            int err = errno;
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to seteuid %d(errno:%d %m)", __FILE_NAME__, __LINE__,
                                static_cast<int>(saved_), err);
        }
    }

private:
    uid_t saved_;
};

// The umask 0 of a copy, put back at the end.
class UmaskZero {
public:
    UmaskZero() : saved_(::umask(0)) {}
    UmaskZero(const UmaskZero &) = delete;
    UmaskZero &operator=(const UmaskZero &) = delete;
    ~UmaskZero() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Sets the DOS bits of attr on fd; failures logged at priority.
void SetDosBits(int fd, unsigned attr, const char *path, int priority);
// Owner of a new copy on fd: the source's (src) with keepOwner 1, else, for a root process, the options' owner;
// a failure logged.
void SetOwner(int fd, const ZUVO_COPY_OPT &opt, const ZUVOSTAT &src);
// Access, modification and creation time of st on path; a failure logged.
void SetTimes(const char *path, const ZUVOSTAT &st);

} // namespace zuvo::shares::copy

namespace zuvo::shares::copy {

// The parent folder of a path ("/" right below the root, "." without a '/').
std::string Dirname(const char *path);
// The last component of a path (a trailing '/' ignored).
std::string Basename(const char *path);
// ZUVOGetFSType with the copy's log line and codes (0x0600, 0x0300) on failure; -1.
int FsTypeOf(const char *path);

// What a folder copy left out, for the moves that remove the source only after a whole copy. The public copy
// results stay as they are (a cancelled or passed-over entry still gives 0); a move watches through a report.
struct CopyReport {
    bool cancelled = false;
    long leftOut = 0;
    std::string firstLeftOut; // path of the first entry left out
    std::string why;          // and why
};
// The report of the running move on this thread, NULL outside a move.
CopyReport *&ActiveCopyReport();
// Notes an entry left out (a failed entry passed over, a link or device, a file skipped because it existed)
// or a cancel, when a move is watching.
void NoteLeftOut(const char *path, const char *why);
void NoteCancelled(const char *path);

// ZUVOCopyFileCopyDirectory that fails unless every entry was copied: -1 with 0xA600 for a cancel, 0x3B00
// when anything was left out (the first entry logged), or the copy's own code.
int CopyTreeWhole(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt);
// The options of a move given none: owners and ACLs kept, nothing else.
ZUVO_COPY_OPT MoveOptions(const ZUVO_COPY_OPT *pOpt);
// Makes a staging folder of this call's own, "<tmpDir>/<name>.XXXXXX", so that two moves never share or empty
// each other's staged copies. Its path; "" when it cannot be made (errno tells).
std::string MakeStagingDir(const std::string &tmpDir, const std::string &name);
// 1 when the folder holds nothing but "." and "..", 0 when it holds more, -1 when it does not open (*pErr the
// errno).
int FolderIsEmpty(const char *szPath, int *pErr);
// What stands at a path: nothing, a folder with nothing in it, a folder holding something, or anything else (a
// file, a link, a folder that cannot be read).
enum class Found { Nothing, EmptyFolder, FolderWithContent, Other };
Found FolderEmptiness(const char *szPath);
// True where nothing stands or an empty folder, which is no one's data: a step may take the path.
inline bool HoldsNothing(Found found)
{
    return found == Found::Nothing || found == Found::EmptyFolder;
}
// The source of a move onto its own path while its staged copy takes the path: renamed into a private folder
// below "@tmp", so that the data stands somewhere at every moment. Empty when nothing was set aside.
struct SetAside {
    std::string folder; // the private folder
    std::string path;   // the source inside it
};
// Clears the target of a move for the staged copy: nothing there is free; an empty folder goes; the source
// itself (a move onto its own path) is set aside into a private folder made in asideDir, never over anything;
// anything else there is someone's data. 0 (the target free); -1 with 0x3900 (data in the way) or 0x3A00 (the
// source could not be set aside; it stands as it was).
int ClearMoveTarget(const char *szSrc, const char *szDst, const std::string &asideDir, SetAside &aside);
// Once the staged copy stands at the target: the set-aside source goes.
void SetAsideDrop(SetAside &aside);
// When the staged copy could not be placed: the set-aside source takes its path again, the error record kept.
// 0; -1 (logged with where the source is) when it could not.
int SetAsideRestore(SetAside &aside, const char *szDst);
// Clears the error record, removes a share folder with SHAREIRemoveDir and checks that it is gone (its result
// tells nothing), trying once more when it stands. 0; -1 with 0x3900, the path still there.
int RemoveShareDir(const char *path);
// The place step of the two-step move (CopyDirFromTmp), told whether the staged copy is the only one (the
// caller's move option emptied the source into it), in which case a failure keeps it.
int CopyDirPlace(const char *szSrc, const char *szDst, const char *szStaged, int blKeepSrc, bool bOnlyCopy);

} // namespace zuvo::shares::copy

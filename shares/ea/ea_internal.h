// Internals of the side-file code: the split of a path into folder and name, the working copy of an input
// path, and the effective user id 0 that folder creation and fork access need.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/ea.h"

namespace zuvo::shares::ea {

// The path with one trailing '/' taken off, split at its last '/': folder (empty when there is no '/') and
// name. hasSlash tells whether the path had a '/' left.
struct SplitPath {
    std::string_view path;
    std::string_view dir;
    std::string_view name;
    bool hasSlash = false;
};

inline SplitPath Split(std::string_view path)
{
    if (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    SplitPath s;
    s.path = path;
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        s.name = path;
    } else {
        s.hasSlash = true;
        s.dir = path.substr(0, slash);
        s.name = path.substr(slash + 1);
    }
    return s;
}

// Holds the result against the caller's buffer and the system's longest path: it must leave room for the
// NUL and have at most ZUVO_EA_MAXPATH characters. Records 0xC300 with ENAMETOOLONG when it does not fit.
inline bool FitsResult(size_t length, int cbBuf, const char *file, int line)
{
    if (length >= static_cast<size_t>(cbBuf) || length > ZUVO_EA_MAXPATH) {
        ZUVLCErrSetEx(ZUVO_ERR_EA_NAME_TOO_LONG, file, line);
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

inline void CopyOut(const std::string &text, char *szBuf)
{
    text.copy(szBuf, text.size());
    szBuf[text.size()] = '\0';
}

// Effective user id 0 for the holder's life, when the caller is not root; ok() tells whether the switch
// worked. The caller's id comes back at the end.
class EffectiveRoot {
public:
    EffectiveRoot() : saved_(::geteuid())
    {
        if (saved_ != 0 && ::seteuid(0) != 0) {
            ok_ = false;
        }
    }
    EffectiveRoot(const EffectiveRoot &) = delete;
    EffectiveRoot &operator=(const EffectiveRoot &) = delete;
    ~EffectiveRoot()
    {
        if (saved_ != 0 && ::geteuid() != saved_) {
            int err = errno;
            if (::seteuid(saved_) != 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid() back. %m", __FILE_NAME__, __LINE__);
            }
            errno = err;
        }
    }
    bool ok() const { return ok_; }

private:
    uid_t saved_;
    bool ok_ = true;
};

// The hidden metadata folders, in the order they are listed.
inline constexpr const char *kHiddenDirs[] = {"@eaDir", "@tmp"};

} // namespace zuvo::shares::ea

namespace zuvo::shares::ea {

// The HFS+ driver serves the fork of a file only while its owner may execute it: the bit is added as
// effective user 0 for the holder's life and the old mode put back at the end.
class ForkAccess {
public:
    ForkAccess(const char *path, mode_t mode) : path_(path), mode_(mode)
    {
        if ((mode & S_IXUSR) != 0) {
            return;
        }
        saved_ = ::geteuid();
        if (saved_ != 0 && ::seteuid(0) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid(0). %m", __FILE_NAME__, __LINE__);
        }
        switched_ = true;
        if (::chmod(path, (mode & 07777) | S_IXUSR) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to chmod. %m", __FILE_NAME__, __LINE__);
        }
    }
    ForkAccess(const ForkAccess &) = delete;
    ForkAccess &operator=(const ForkAccess &) = delete;
    ~ForkAccess()
    {
        if (!switched_) {
            return;
        }
        int err = errno;
        if (::chmod(path_, mode_ & 07777) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to chmod. %m", __FILE_NAME__, __LINE__);
        }
        if (saved_ != 0 && ::geteuid() != saved_ && ::seteuid(saved_) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid() back. %m", __FILE_NAME__, __LINE__);
        }
        errno = err;
    }

private:
    const char *path_;
    mode_t mode_;
    uid_t saved_ = 0;
    bool switched_ = false;
};

} // namespace zuvo::shares::ea

namespace zuvo::shares::ea {

// Builds the folder part of a side-file path into out; the checks of ZUVOEADirPath are the caller's.
inline void AppendEADir(const SplitPath &s, int type, std::string *out)
{
    if (s.hasSlash) {
        out->append(s.dir);
        out->append("/");
    }
    out->append("@eaDir");
    if (type == ZUVO_EA_TYPE_FOLDER) {
        out->append("/");
        out->append(s.name);
    }
}

} // namespace zuvo::shares::ea

namespace zuvo::shares::ea {

// Set only while ZUVOEARemoveResourceOnly runs: removals then keep <name>@ZuvoEAStream.
extern int g_removeResourceOnly;

// File-system codes that decide where metadata lives.
inline constexpr int kFsFat = 1;
inline constexpr int kFsNtfs = 4;
inline constexpr int kFsHfsPlus = 6;

// Tells the index queues of a rename (szOld given) or a removal, the media index first; each only when the
// options ask for it (NULL: both).
void QueueIndexEvents(const char *szPath, const char *szOld, const ZUVOEAINDEXOPT *pOpt);

} // namespace zuvo::shares::ea

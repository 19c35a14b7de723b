// Internals shared by the areas of the shares-and-accounts library: running as effective user 0 for a while,
// and the modification time of a cache's source file.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "zuvoshares/errors.h"

namespace zuvo::shares {

// Switches the effective user id to 0 for the holder's life, when it is not 0 already, and restores the
// caller's id at the end. Work that needs root (building and replacing caches in /tmp) runs inside one.
class AsRoot {
public:
    AsRoot() : saved_(::geteuid())
    {
        if (saved_ != 0 && ::seteuid(0) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid(0).", __FILE_NAME__, __LINE__);
        }
    }
    AsRoot(const AsRoot &) = delete;
    AsRoot &operator=(const AsRoot &) = delete;
    ~AsRoot()
    {
        if (saved_ != 0 && ::geteuid() != saved_ && ::seteuid(saved_) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to seteuid(%u).", __FILE_NAME__, __LINE__,
                                static_cast<unsigned>(saved_));
        }
    }

private:
    uid_t saved_;
};

// Records the code of a failed stat of a source file (0x0300, 0x0200, 0x0600 or 0x2700).
inline void RecordSourceStatError(int err, const char *file, int line)
{
    int code = ZUVLC_ERR_STAT;
    if (err == EACCES) {
        code = ZUVLC_ERR_DB_PERMISSION;
    } else if (err == ENOMEM) {
        code = ZUVLC_ERR_OUT_OF_MEMORY;
    } else if (err == ENOENT) {
        code = ZUVO_ERR_SOURCE_MISSING;
    }
    ZUVLCErrSetEx(code, file, line);
}

// The modification time of a source file as the caches store it. An optional source that does not exist
// reads as time 0 (its cache file is built empty), so that its appearing later makes the cache stale.
// False when it cannot be stat'ed (errno kept).
inline bool SourceTime(const char *path, bool optional, int32_t *pTime)
{
    struct stat st;
    if (::stat(path, &st) != 0) {
        if (optional && errno == ENOENT) {
            *pTime = 0;
            return true;
        }
        return false;
    }
    *pTime = static_cast<int32_t>(st.st_mtime);
    return true;
}

} // namespace zuvo::shares

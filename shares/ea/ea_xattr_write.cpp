/*
 * Writes a file's resource fork as if it were one extended attribute; ZUVOEAXattrSet comes here
 * for the resource-fork name, and EAXattrRead reads the same path back. Checks on the file and on
 * the fork's present size all precede the open, because opening already discards the old content.
 */
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/meta_kernel.h"
#include "platform/platform.h"
#include "shares/ea/ea_internal.h"

// Replaces the resource fork of szPath with cbValue bytes (flags 1: only when the fork is empty, 2: only
// when it is not). Returns 0; -1 (EEXIST, ENODATA, a failed stat, open or write; 0x0700 for a folder).
extern "C" int EAXattrWrite(const char *szPath, const void *szValue, int cbValue, int flags)
{
    struct stat st;
    if (::stat(szPath, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to stat(%s). %m", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        return -1;
    }
    // Stays in scope until return, so it spans the stat, open, write and close of the fork.
    zuvo::shares::ea::ForkAccess access(szPath, st.st_mode);
    std::string fork = zuvo::platform::ResourceForkPath(szPath);
    struct stat fst;
    if (::stat(fork.c_str(), &fst) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to stat(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    // An empty fork counts as a missing attribute: with size 0, XATTR_REPLACE fails and
    // XATTR_CREATE goes on.
    if (fst.st_size == 0 && (flags & XATTR_REPLACE) != 0) {
        errno = ENODATA;
        return -1;
    }
    if (fst.st_size != 0 && (flags & XATTR_CREATE) != 0) {
        errno = EEXIST;
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(fork.c_str(), "w+b"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to open(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    // Needs cbValue >= 0, which ZUVOEAXattrSet checks; 0 skips the write and leaves the fork
    // truncated to empty.
    size_t want = static_cast<size_t>(cbValue);
    if (want != 0 && std::fwrite(szValue, 1, want, fp.get()) != want) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to write(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    // Buffered bytes may reach the file only at close, so a write error can first show here.
    if (zuvo::core::CloseFile(fp) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to write(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    ::sync();
    return 0;
}

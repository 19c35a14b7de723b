#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/meta_kernel.h"
#include "platform/platform.h"
#include "shares/ea/ea_internal.h"

// Reads the whole resource fork of szPath into szValue (cbValue 0 asks for the size only).
// Returns the fork's size; -1 (0x0700 no file, a folder or an empty fork, 0x2700, 0xBF00 with ERANGE; a file
// system without forks fails without a code).
extern "C" int EAXattrRead(const char *szPath, void *szValue, int cbValue)
{
    struct stat st;
    if (::stat(szPath, &st) != 0) {
        ZUVLC_ERR_SET(errno == ENOENT ? ZUVLC_ERR_NO_SUCH_FILE : ZUVLC_ERR_STAT);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        return -1;
    }
    zuvo::shares::ea::ForkAccess access(szPath, st.st_mode);
    std::string fork = zuvo::platform::ResourceForkPath(szPath);
    struct stat fst;
    if (::stat(fork.c_str(), &fst) != 0) {
        if (errno != ENOENT) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to stat(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        }
        return -1;
    }
    if (fst.st_size == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        errno = ENODATA;
        return -1;
    }
    if (fst.st_size > 0x7fffffff) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_RANGE);
        errno = ERANGE;
        return -1;
    }
    int size = static_cast<int>(fst.st_size);
    if (cbValue == 0) {
        return size;
    }
    if (size > cbValue) {
        ZUVLC_ERR_SET(ZUVO_ERR_EA_RANGE);
        errno = ERANGE;
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(fork.c_str(), "rb"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to open(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    if (std::fread(szValue, 1, static_cast<size_t>(size), fp.get()) != static_cast<size_t>(size)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to read(%s). %m", __FILE_NAME__, __LINE__, fork.c_str());
        return -1;
    }
    return size;
}

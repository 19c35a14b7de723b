#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "shares/index/index_internal.h"

// The path the media index is told of: a relative path behind the working folder and '/' (without a leading
// "./"), a path under "/var/services/homes/" resolved to the volume path it stands for. Returns szBuf when it
// was written, else szPath; NULL for a missing path or buffer, a size of 0 or less, or an absolute form that
// does not fit the buffer (such a path is not queued).
extern "C" const char *IndexHomePathMap(const char *szPath, char *szBuf, int cbBuf)
{
    if (szPath == nullptr || szBuf == nullptr || cbBuf <= 0) {
        return nullptr;
    }
    std::string mapped;
    if (szPath[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
            return nullptr;
        }
        const char *rel = std::strncmp(szPath, "./", 2) == 0 ? szPath + 2 : szPath;
        mapped = std::string(cwd) + "/" + rel;
    } else if (std::strncmp(szPath, "/var/services/homes/", 20) == 0) {
        char resolved[PATH_MAX];
        if (::realpath(szPath, resolved) == nullptr) {
            return szPath;
        }
        mapped = resolved;
    } else {
        return szPath;
    }
    if (mapped.size() >= static_cast<size_t>(cbBuf)) {
        return nullptr;
    }
    std::memcpy(szBuf, mapped.c_str(), mapped.size() + 1);
    return szBuf;
}

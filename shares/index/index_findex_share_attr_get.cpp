#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/index/index_internal.h"
#include "zuvocore/err.h"

// The absolute form of szPath: taken as it is when it begins '/', else behind the working folder and '/'
// (a leading "./" dropped), then resolved with realpath, or kept unresolved when the path no longer exists.
// Returns a malloc'd text; NULL (0x0D00 for an absolute form of more than 4095 characters or no working
// folder, or no memory, logged).
extern "C" char *IndexFindexShareAttrGet(const char *szPath)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string abs;
    try {
        if (szPath[0] == '/') {
            abs = szPath;
        } else {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
                return nullptr;
            }
            // Only "./" stands for the working folder; ".name" and "../x" are names like any other.
            const char *rel = std::strncmp(szPath, "./", 2) == 0 && szPath[2] != '\0' ? szPath + 2 : szPath;
            abs = std::string(cwd) + "/" + rel;
        }
    } catch (const std::bad_alloc &) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    if (abs.size() > 4095) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    char *resolved = ::realpath(abs.c_str(), nullptr);
    if (resolved == nullptr) {
        resolved = ::strdup(abs.c_str());
    }
    if (resolved == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory", __FILE_NAME__, __LINE__);
    }
    return resolved;
}

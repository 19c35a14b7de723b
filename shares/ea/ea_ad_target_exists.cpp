#include <new>
#include <string>
#include <sys/stat.h>

#include "shares/ea/ea_internal.h"

// 1 when szDir holds the file that the AppleDouble name szAdName belongs to (the name without its first two
// characters, looked up without following links), else 0 (also for a name of two characters or less).
extern "C" int EAADTargetExists(const char *szDir, const char *szAdName)
{
    if (szDir == nullptr || szAdName == nullptr || szAdName[0] == '\0' || szAdName[1] == '\0' ||
        szAdName[2] == '\0') {
        return 0;
    }
    try {
        std::string path = std::string(szDir) + "/" + (szAdName + 2);
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

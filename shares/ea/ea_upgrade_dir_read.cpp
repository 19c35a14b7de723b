#include <cstring>
#include <dirent.h>

#include "shares/ea/ea_internal.h"

// The next entry name of an open folder other than "." and "..", copied into one process-wide buffer of 256
// bytes (cut at 255 characters); NULL at the end or for a NULL folder.
extern "C" const char *EAUpgradeDirRead(DIR *pDir)
{
    static char name[256];
    if (pDir == nullptr) {
        return nullptr;
    }
    while (struct dirent *ent = ::readdir(pDir)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
            continue;
        }
        std::strncpy(name, ent->d_name, sizeof(name) - 1);
        name[sizeof(name) - 1] = '\0';
        return name;
    }
    return nullptr;
}

#include <dirent.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"

namespace {

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

int EnumDir(const char *szDir, const char *szPattern, ZUVLSZLIST **ppList, int flags)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(szDir));
    if (!dir) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    bool wantDirs = flags & ZUVLC_ENUM_DIR;
    bool wantFiles = flags & ZUVLC_ENUM_FILE;
    if (!wantDirs && !wantFiles) {
        wantDirs = wantFiles = true;
    }
    std::string path;
    while (const struct dirent *entry = readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        path.assign(szDir).append("/").append(name);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            continue;
        }
        if (!((wantDirs && S_ISDIR(st.st_mode)) || (wantFiles && S_ISREG(st.st_mode)))) {
            continue;
        }
        if (szPattern != nullptr && ZUVLCFileLineMatch(entry->d_name, szPattern, flags) != 1) {
            continue;
        }
        ZUVLCSzListPush(ppList, entry->d_name);
    }
    return (*ppList)->nItem;
}

} // namespace

// Pushes the names of the entries of szDir that are directories (flag 0x40) and/or regular files (flag 0x80;
// neither flag: both), links followed, and that match szPattern when one is given. Returns the list's item
// count, earlier items included; -1 with 0x0D00 or 0x0900.
int ZUVLCFileEnumDir(const char *szDir, const char *szPattern, ZUVLSZLIST **ppList, int flags)
{
    ZUVLC_CHECK_ARG(szDir != nullptr, -1);
    ZUVLC_CHECK_ARG(ppList != nullptr && *ppList != nullptr, -1);
    ZUVLC_CHECK_ARG(flags >= 0, -1);
    try {
        return EnumDir(szDir, szPattern, ppList, flags);
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
}

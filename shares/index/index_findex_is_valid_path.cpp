#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "shares/index/index_internal.h"

// 1 when the absolute path lies below the root of an internal volume ("/volume%d/...") and in none of the
// metadata folders and files that the index itself or Mac clients keep; else 0.
extern "C" int IndexFindexIsValidPath(const char *szPath)
{
    if (szPath == nullptr) {
        return 0;
    }
    int number = 0;
    if (std::sscanf(szPath, "/volume%d/", &number) != 1) {
        return 0;
    }
    size_t len = std::strlen(szPath);
    if ((number < 10 && len <= 9) || (number >= 10 && len <= 10)) {
        return 0;
    }
    for (const char *part : {"/@eaDir", "/ZUVO@.fileindexdb", "/ZUVO@file_index_queue", "/.ZUVOQLMDB", "/.DS_Store"}) {
        if (std::strstr(szPath, part) != nullptr) {
            return 0;
        }
    }
    return 1;
}

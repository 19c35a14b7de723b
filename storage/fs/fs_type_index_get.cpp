// The bit of a file-system name (1 shifted left by its id); 0 for a name of no known file system.
#include <cstring>

#include "storage/fs/fs_internal.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSTypeIndexGet(const char *szName)
{
    if (szName == nullptr) {
        return 0;
    }
    for (int id = 0; id < 9; ++id) {
        if (std::strcmp(szName, zuvo::storage::detail::kFsNames[id]) == 0) {
            return 1 << id;
        }
    }
    return 0;
}

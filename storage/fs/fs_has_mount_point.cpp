// 1 when some mount point equals the path or lies below it, 0 when none does, -1 (0x0D00 NULL path, 0x0100
// no list, 0x6A00 the mount table could not be listed).
#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSHasMountPoint(const char *szPath)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    if (list == nullptr) {
        ZUVLC_ERR_SET(0x0100);
        return -1;
    }
    if (ZUVOFSPathEnum(nullptr, &list) != 0) {
        ZUVLCSzListFree(list);
        ZUVLC_ERR_SET(0x6A00);
        return -1;
    }
    size_t len = std::strlen(szPath);
    if (len > 0 && szPath[len - 1] == '/') {
        --len;
    }
    int found = 0;
    for (int i = 0; i < list->nItem && !found; ++i) {
        const char *mount = ZUVLCSzListGet(list, i);
        if (mount != nullptr && std::strncmp(mount, szPath, len) == 0 && (mount[len] == '/' || mount[len] == '\0')) {
            found = 1;
        }
    }
    ZUVLCSzListFree(list);
    return found;
}

// Describes the file system mounted at one path. Returns a positive number with *ppFSInfo set when the path
// is a mount point, 0 with NULL when not, -1.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"

extern "C" int FSInfoGet(const char *szPath, FS_INFO **ppFSInfo)
{
    if (szPath == nullptr || ppFSInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    *ppFSInfo = nullptr;
    ZUVLSZLIST *list = ZUVLCSzListAlloc(1024);
    if (list == nullptr) {
        return -1;
    }
    if (ZUVLCSzListPush(&list, szPath) < 0) {
        ZUVLCSzListFree(list);
        return -1;
    }
    FS_INFO **slots = nullptr;
    int rc = FSInfoGetAll(list, &slots);
    ZUVLCSzListFree(list);
    if (slots == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d FSInfoGetAll(): rgpFSInfo is NULL", __FILE_NAME__, __LINE__);
        return -1;
    }
    *ppFSInfo = slots[0];
    std::free(slots);
    return rc;
}

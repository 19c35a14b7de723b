// Writes a dated history copy of the spaces (member disks included) under "/etc/space" and keeps the newest
// 20 copies. Returns 0, or -1 when the folder, the copy or its rename failed; a copy that could not be written
// whole never replaces anything, and the older copies stay.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/space.h"

using zuvo::platform::Log;

namespace {

constexpr const char kHistoryDir[] = "/etc/space";
constexpr int kHistoryKept = 20;

// Writes the document and makes sure every byte reached the disk before the caller renames the file.
bool WriteCopy(const char *szTmp, const SPACE_INFO *pList)
{
    zuvo::core::UniqueFile fp(std::fopen(szTmp, "we"));
    if (!fp) {
        Log(LOG_ERR, "%s:%d Failed to fopen %s, errno=%m", __FILE_NAME__, __LINE__, szTmp);
        return false;
    }
    SPACE_MAP_WRITER writer{fp.get(), 2};
    SpaceMapXmlWrite(&writer, pList);
    bool ok = std::ferror(fp.get()) == 0 && std::fflush(fp.get()) == 0 && fsync(fileno(fp.get())) == 0;
    if (zuvo::core::CloseFile(fp) != 0) {
        ok = false;
    }
    if (!ok) {
        Log(LOG_ERR, "%s:%d Failed to write %s, errno=%m", __FILE_NAME__, __LINE__, szTmp);
    }
    return ok;
}

// Deletes all but the newest copies; the time stamp in the names makes byte order the order of age.
void Prune()
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc list, errno=%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return;
    }
    DIR *dir = opendir(kHistoryDir);
    if (dir == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to opendir '%s', errno=%m", __FILE_NAME__, __LINE__, kHistoryDir);
        ZUVLCSzListFree(list);
        return;
    }
    while (const dirent *e = readdir(dir)) {
        char path[512];
        struct stat st;
        std::snprintf(path, sizeof(path), "%s/%s", kHistoryDir, e->d_name);
        if (std::strlen(e->d_name) > 13 && std::strncmp(e->d_name, "space_history", 13) == 0 &&
            stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
            ZUVLCSzListPush(&list, e->d_name);
        }
    }
    closedir(dir);
    ZUVLCSzListSort(list, ZUVLC_SZLIST_SORT_STRCMP);
    for (int i = 0; i + kHistoryKept < list->nItem; ++i) {
        char path[512];
        std::snprintf(path, sizeof(path), "%s/%s", kHistoryDir, ZUVLCSzListGet(list, i));
        unlink(path);
    }
    ZUVLCSzListFree(list);
}

}  // namespace

extern "C" int SpaceMapHistoryWrite(const SPACE_INFO *pList)
{
    int result = 0;
    time_t now = time(nullptr);
    if (mkdir(kHistoryDir, 0700) == 0) {
        chmod(kHistoryDir, 0700);
    } else if (errno != EEXIST) {
        Log(LOG_ERR, "%s:%d Failed to mkdir : /etc/space , errno=%m", __FILE_NAME__, __LINE__);
        result = -1;
    }
    char stamp[100] = {0};
    struct tm local;
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
    char final[128];
    char tmp[128];
    int nFinal = std::snprintf(final, sizeof(final), "/etc/space/space_history_%s.xml", stamp);
    int nTmp = std::snprintf(tmp, sizeof(tmp), "/etc/space/space_history_%s.xml.tmp", stamp);
    if (nFinal < 0 || nTmp < 0 || nTmp >= static_cast<int>(sizeof(tmp))) {
        return -1;
    }
    if (!WriteCopy(tmp, pList)) {
        unlink(tmp);
        return -1;
    }
    if (rename(tmp, final) != 0) {
        Log(LOG_ERR, "%s:%d Failed to rename '%s' to '%s', errno=%m", __FILE_NAME__, __LINE__, tmp, final);
        unlink(tmp);
        return -1;
    }
    Prune();
    return result;
}

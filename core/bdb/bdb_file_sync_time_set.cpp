// Stores the modification time of szFileName under "#ZUVO@SYNC@TIME@<path>". 0; -1.
#include <sys/stat.h>

#include "core/bdb/bdb_internal.h"

int ZUVLCBdbFileSyncTimeSet(ZUVLBDB *pDb, const char *szFileName)
{
    ZUVLC_CHECK_ARG_TEXT(pDb != nullptr, "((void *)0) != pDb", -1);
    ZUVLC_CHECK_ARG(NULL != szFileName, -1);
    char key[256];
    if (std::strlen(szFileName) + 17 > sizeof key) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    struct stat st;
    if (::stat(szFileName, &st) != 0 || st.st_nlink == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
        return -1;
    }
    int cbKey = std::snprintf(key, sizeof key, ZUVLC_BDB_KEY_FILE_SYNC_TIME, szFileName);
    // Stored times are 4 bytes wide, like every other time of the caches.
    int32_t mtime = static_cast<int32_t>(st.st_mtime);
    return ZUVLCBdbSet(pDb, key, cbKey + 1, &mtime, sizeof mtime);
}

#include <sys/stat.h>

#include "shares/index/index_internal.h"
#include "zuvocore/err.h"

// Queues the media-index event of mode for szPath when media indexing covers it: mapped to the path the
// daemon knows, and for a rename (4 or 11; the kind comes from what the new path is) turned into a deletion
// or an addition when it moves a path into or out of a recycle bin. Modes 8 and 9 are queued as given, a
// rescan (10) as given unless it maps to an existing path.
// Returns 0 queued or nothing due; -1 (0x0D00 missing path or rename partner; a line not written; the new
// path of a rename missing).
extern "C" int ZUVOIndexAddEx(const char *szPath, const char *szPath2, int mode, const char *szUser, int flag)
{
    if (IndexIsMediaIndexSupported() != 1) {
        return 0;
    }
    bool rename = mode == ZUVO_INDEX_FILE_RENAME || mode == ZUVO_INDEX_DIR_RENAME;
    if (szPath == nullptr || (rename && szPath2 == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (mode == ZUVO_INDEX_O_UPPER || mode == ZUVO_INDEX_O_LOWER) {
        return IndexQueueAppend(szPath, szPath2, mode, szUser, flag);
    }
    char buf[4096];
    struct stat st;
    if (mode == ZUVO_INDEX_DIR_RESCAN) {
        const char *mapped = IndexHomePathMap(szPath, buf, sizeof(buf));
        if (mapped == buf && ::stat(buf, &st) == 0) {
            return IndexPersonalLibraryEnabled(buf, nullptr) ? IndexQueueAppend(buf, nullptr, mode, szUser, flag) : 0;
        }
        return IndexQueueAppend(szPath, nullptr, mode, szUser, flag);
    }
    if (!rename) {
        const char *mapped = IndexHomePathMap(szPath, buf, sizeof(buf));
        if (mapped == nullptr || !IndexPersonalLibraryEnabled(mapped, nullptr)) {
            return 0;
        }
        return IndexQueueAppend(mapped, szPath2, mode, szUser, flag);
    }
    char buf2[4096];
    const char *newPath = IndexHomePathMap(szPath, buf, sizeof(buf));
    const char *oldPath = IndexHomePathMap(szPath2, buf2, sizeof(buf2));
    if (newPath == nullptr || oldPath == nullptr) {
        return 0;
    }
    int newInRecycle = 0;
    int oldInRecycle = 0;
    bool newCovered = IndexPersonalLibraryEnabled(newPath, &newInRecycle) == 1;
    bool oldCovered = IndexPersonalLibraryEnabled(oldPath, &oldInRecycle) == 1;
    if (!newCovered && !oldCovered) {
        return 0;
    }
    if (::stat(newPath, &st) != 0) {
        return -1;
    }
    bool dir = S_ISDIR(st.st_mode);
    if (oldCovered && newInRecycle) {
        return IndexQueueAppend(oldPath, nullptr, dir ? ZUVO_INDEX_DIR_DEL : ZUVO_INDEX_FILE_DEL, szUser, flag);
    }
    if (oldInRecycle && newCovered) {
        return IndexQueueAppend(newPath, nullptr, dir ? ZUVO_INDEX_DIR_ADD : ZUVO_INDEX_FILE_ADD, szUser, flag);
    }
    return IndexQueueAppend(newPath, oldPath, dir ? ZUVO_INDEX_DIR_RENAME : ZUVO_INDEX_FILE_RENAME, szUser, flag);
}

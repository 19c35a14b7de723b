#include <cstring>

#include "zuvocore/err.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"

// Writes the path of the share's index queue, <volume>/@eaDir/<share folder>/ZUVO@file_index_queue.
// Returns its length; -1 (0x0D00, the share lookup's code, or the path's).
extern "C" int ZUVOShareFindexQueuePathGet(const char *szName, char *szOutQuenePath, int cbOutLen)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szName, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != szOutQuenePath, "((void *)0) != szOutQuenePath", -1);
    ZUVLC_CHECK_ARG(cbOutLen > 0, -1);
    ZUVOSHARE *share = nullptr;
    int rc = ZUVOShareGet(szName, &share);
    if (rc == 0) {
        rc = EAPath(ZUVO_EA_TYPE_FOLDER, share->szPath, ZUVO_FINDEX_QUEUE_NAME, szOutQuenePath, cbOutLen);
    }
    ZUVOShareFree(share);
    return rc == 0 ? static_cast<int>(std::strlen(szOutQuenePath)) : -1;
}

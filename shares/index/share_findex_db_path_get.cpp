#include <cstring>

#include "zuvocore/err.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"

// Writes the path of the share's index database, <volume>/@eaDir/<share folder>/ZUVO@.fileindexdb.
// Returns its length; -1 (0x0D00, the share lookup's code, or the path's).
extern "C" int ZUVOShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szName, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != szOutDBPath, "((void *)0) != szOutDBPath", -1);
    ZUVLC_CHECK_ARG(cbOutLen > 0, -1);
    ZUVOSHARE *share = nullptr;
    int rc = ZUVOShareGet(szName, &share);
    if (rc == 0) {
        rc = EAPath(ZUVO_EA_TYPE_FOLDER, share->szPath, ZUVO_FINDEX_DB_NAME, szOutDBPath, cbOutLen);
    }
    ZUVOShareFree(share);
    return rc == 0 ? static_cast<int>(std::strlen(szOutDBPath)) : -1;
}

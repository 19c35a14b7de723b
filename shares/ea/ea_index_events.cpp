// The index follow-up of metadata renames and removals.
#include "shares/ea/ea_internal.h"
#include "zuvoshares/index.h"

namespace zuvo::shares::ea {

void QueueIndexEvents(const char *szPath, const char *szOld, const ZUVOEAINDEXOPT *pOpt)
{
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    if (pOpt == nullptr || pOpt->blMediaIndex == 1) {
        if (szOld != nullptr) {
            ZUVOIndexAdd(szPath, szOld, ZUVO_INDEX_FILE_RENAME);
        } else {
            ZUVOIndexAdd(szPath, nullptr, ZUVO_INDEX_DIR_DEL);
        }
    }
    if (pOpt == nullptr || pOpt->blFileIndex == 1) {
        if (szOld != nullptr) {
            ZUVOIndexFindexAdd(szPath, szOld, ZUVO_FINDEX_RENAME);
        } else {
            ZUVOIndexFindexAdd(szPath, nullptr, ZUVO_FINDEX_DELETE);
        }
    }
    // A share without indexing is no failure of the metadata step: its code stays the caller's answer.
    ZUVLCErrSetEx(code, file, line);
}

} // namespace zuvo::shares::ea

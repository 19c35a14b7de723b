#include "shares/copy/copy_internal.h"

// Moves (blKeepSrc: copies) the folder szSrc to szDst on another volume in two steps, through a staging folder
// of its own below the "@tmp" beside the destination: the destination is replaced only once the whole copy
// stands, and the source goes only after that. Returns 0; -1.
extern "C" int ZUVOCopyDirToExternal(const char *szSrc, const char *szDst, int blKeepSrc, const ZUVO_COPY_OPT *pOpt)
{
    using zuvo::platform::Log;
    char staged[zuvo::shares::copy::kPathMax];
    if (CopyDirToTmp(szSrc, szDst, pOpt, staged, sizeof(staged)) != 0) {
        Log(LOG_ERR, "%s:%d Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
            __FILE_NAME__, __LINE__, szSrc != nullptr ? szSrc : "", szDst != nullptr ? szDst : "",
            static_cast<unsigned>(ZUVLCErrGet()));
        return -1;
    }
    // With the move option the copy emptied the source into the staged copy.
    if (zuvo::shares::copy::CopyDirPlace(szSrc, szDst, staged, blKeepSrc, pOpt != nullptr && pOpt->move != 0) != 0) {
        Log(LOG_ERR, "%s:%d Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
            __FILE_NAME__, __LINE__, szSrc, szDst, static_cast<unsigned>(ZUVLCErrGet()));
        return -1;
    }
    return 0;
}

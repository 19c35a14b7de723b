// Storing and deleting shares: the one road that changes a share's record, its smb.conf section and its data.
#pragma once

#include "zuvocore/plugin.h"
#include "zuvoshares/copy.h"
#include "zuvoshares/share.h"

#ifdef __cplusplus
extern "C" {
#endif

// Creates the share of pShare (szOldName NULL) or changes the share szOldName into it; pOpt tells how data is
// copied when the path changes (NULL allowed). 0; -1.
int ZUVOShareSet(const char *szOldName, ZUVOSHARE *pShare, const ZUVO_COPY_OPT *pOpt);
// Deletes n shares by name, their data too when blCleanData is 1; one result per share in *ppResult (resized,
// may move). 0 when at least one share was deleted; -1.
int ZUVOShareDelete(char **pszNames, int n, int blCleanData, ZUVLMRESULT **ppResult);

#ifdef __cplusplus
}
#endif

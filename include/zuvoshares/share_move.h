// The move of a share's folder to another volume, in steps that never let a share point at half-copied data,
// and the small folder tools it shares with the share and service code: park a folder in "@tmp", remove a
// share folder, make a destination folder.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include "zuvoshares/copy.h"

#ifdef __cplusplus
extern "C" {
#endif

// Steps of ZUVOShareMove.
enum {
    ZUVO_SHARE_MOVE_TO_TMP = 1,      // copy the source into "@tmp" of the target's volume
    ZUVO_SHARE_MOVE_FROM_TMP = 2,    // put the staged copy in place and remove the source
    ZUVO_SHARE_MOVE_ALL = 3,         // 1, then 2
    ZUVO_SHARE_MOVE_REMOVE_TMP = 4,  // drop the staged copy (the source is ignored)
    ZUVO_SHARE_MOVE_COPY_DIRECT = 8, // copy straight into the target, then discard the source
};

// Error codes of the share move (besides the core's and the copy's).
enum {
    ZUVO_ERR_SHARE_MOVE_VOLINFO = 0x8300, // the target volume's information cannot be read
};

// Runs one step of the move of a share folder from szSrc to szDst. pOpt may be NULL; steps 2 and 4 take none.
// 0; -1.
int ZUVOShareMove(const char *szSrc, const char *szDst, int step, const ZUVO_COPY_OPT *pOpt);
// Parks szFolder in "@tmp" of its volume under "<rest of the path>.<seconds>" and writes the new path into
// szBuf. 0; -1.
int ZUVOShareMove2Tmp(const char *szFolder, char *szBuf, int cbBuf);
// Removes a share folder with its Mac metadata (nothing for type bit 0x1, a path that is not an existing folder
// below a volume root). 1, also when the removal failed (the error record tells); -1 for bad arguments.
int SHAREIRemoveDir(const char *szFolder, int type);
// Makes szFolder with mode: afresh when keep is 0, else only when it is not a folder yet. 0; -1.
int ZUVOShareSetDestFolder(const char *szFolder, int keep, mode_t mode);

#ifdef __cplusplus
}
#endif

#include <cerrno>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

// Copies one flat side file (stream szStream) of szSrc over the side-file name of szDst, after making sure
// the destination's "@eaDir" exists; with blMove deletes the source side file afterwards. A missing source
// side file is nothing to copy. Returns 0; -1 (the folder or a path failed, the copy failed, 0x2A00 the moved
// side file did not go).
extern "C" int EACopyFile(const char *szSrc, const char *szDst, const char *szStream, int blMove)
{
    using namespace zuvo::shares::ea;
    if (szSrc == nullptr || szDst == nullptr || szStream == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char src[ZUVO_EA_MAXPATH + 1];
    char dst[ZUVO_EA_MAXPATH + 1];
    char dir[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FLAT, szSrc, szStream, src, sizeof(src)) != 0 ||
        EAPath(ZUVO_EA_TYPE_FLAT, szDst, szStream, dst, sizeof(dst)) != 0) {
        return -1;
    }
    if (!IsPlainFile(src)) {
        return 0;
    }
    if (EACopyRemoveTarget(1, szDst, dir, sizeof(dir)) != 0) {
        return -1;
    }
    // The source side file is there, so a copy that failed did not carry it: a move keeps it.
    if (CopySideFile(src, dst) != 0) {
        return -1;
    }
    if (blMove != 0 && ::unlink(src) != 0 && errno != ENOENT) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    return 0;
}

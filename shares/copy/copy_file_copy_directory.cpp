#include <cerrno>
#include <string>

#include "shares/copy/copy_internal.h"
#include "zuvostorage/fs.h"

// Copies or moves the folder tree szSrc to szDst (made, or merged into when it exists; its parent must exist),
// with the umask at 0 so that every copy keeps the source's permission bits. Returns 0; -1.
extern "C" int ZUVOCopyFileCopyDirectory(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    using namespace zuvo::shares::copy;
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int fsSrc = FsTypeOf(szSrc);
    if (fsSrc == -1) {
        return -1;
    }
    int fsDst = FsTypeOf(Dirname(szDst).c_str());
    if (fsDst == -1) {
        return -1;
    }
    int blFileIndex = CopyVolumePathCheck(szSrc);
    UmaskZero umask0;
    return CopyDirectoryRecursive(szSrc, szDst, pOpt, fsSrc, fsDst, blFileIndex);
}

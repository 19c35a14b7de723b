#include "shares/copy/copy_internal.h"
#include "zuvoservices/backup.h"

// Copies or moves one file with the umask at 0 (the copy keeps the source's permission bits exactly); on
// success clears the source's archive bit and enforces ACL inheritance on the destination when the options ask.
// Returns 0; -1.
extern "C" int ZUVOCopyFileCopyEx(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt)
{
    using namespace zuvo::shares::copy;
    const ZUVO_COPY_OPT &opt = Options(pOpt);
    int rc;
    {
        UmaskZero umask0;
        rc = ZUVOCopyFileCopy(szSrc, szDst, pOpt, -1, 1);
    }
    if (rc != 0) {
        return rc;
    }
    if (opt.clearArchiveBit != 0) {
        ZUVOBackupCleanFileArchiveBit(szSrc);
    }
    if (opt.enforceAclInherit != 0 && Run(kAclTool, "-enforce-inherit", szDst) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to enforce ACL inheritance into [%s]", __FILE_NAME__, __LINE__,
                            szDst);
    }
    return 0;
}

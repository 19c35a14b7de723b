// PLACEHOLDER: the share set, which stores a changed share record in the share database, is not built in this
// tree. Until it is, every store fails, so that a lock or mount of a share read by name reports that its new
// status was not stored instead of claiming success.
#include <syslog.h>

#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"

int zuvo::shares::enc::ShareSetNotBuilt(const char *szName, const ZUVOSHARE *)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d share set is not built: [%s] not stored", __FILE_NAME__, __LINE__,
                        szName != nullptr ? szName : "");
    // A code of its own, so that a caller reading the error record does not take the -1 for success.
    ZUVLCErrSetEx(ZUVLC_ERR_DB_WRITE, __FILE_NAME__, __LINE__);
    return -1;
}

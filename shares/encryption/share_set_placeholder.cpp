// PLACEHOLDER: the share set, which stores a changed share record in the share database, is not built in this
// tree. Until it is, every store fails, so that a lock or mount of a share read by name reports that its new
// status was not stored instead of claiming success.
#include <syslog.h>

#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"

int zuvo::shares::enc::ShareSetNotBuilt(const char *szName, const ZUVOSHARE *)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d share set is not built: [%s] not stored", __FILE_NAME__, __LINE__,
                        szName != nullptr ? szName : "");
    return -1;
}

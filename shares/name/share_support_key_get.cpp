// Tells whether a factory key of "/etc.defaults/zuvoinfo.conf" reads "yes" ignoring case. Returns 1 or 0
// (also for NULL or an unreadable key).
#include <strings.h>

#include "shares/name/name_internal.h"
#include "zuvocore/file.h"
#include "zuvoshares/share.h"

int ShareSupportKeyGet(const char *szKey)
{
    if (szKey == nullptr) {
        return 0;
    }
    char szValue[8];
    if (ZUVLCFileGetKeyValue(zuvo::shares::name::kDefaultsFile, szKey, szValue, sizeof szValue, 0) <= 0) {
        return 0;
    }
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}

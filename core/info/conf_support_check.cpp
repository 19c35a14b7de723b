// Tells whether the model has a feature: szKey of "/etc.defaults/zuvoinfo.conf" is "yes" ignoring case.
// The value is read through a 5-byte buffer, so a longer one counts as not yes. Returns 1 or 0.
#include <strings.h>

#include "core/info/info_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"

using namespace zuvo::core::info;

int ZUVLCConfSupportCheck(const char *szKey)
{
    if (szKey == nullptr) {
        return 0;
    }
    char szValue[5];
    if (ZUVLCFileGetKeyValue(kDefaultsFile, szKey, szValue, sizeof szValue, 0) <= 0) {
        return 0;
    }
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}

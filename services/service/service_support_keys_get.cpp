// Tells whether the model supports a service: one of its factory keys reads "yes" ignoring case.
// Returns 1 or 0 (also for ids without support keys).
#include <strings.h>

#include "services/service/service_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/service.h"

using namespace zuvo::services::service;

int ZUVOServiceSupportKeysGet(int id)
{
    for (const SupportKeys &entry : kSupportKeys) {
        if (entry.id != id) {
            continue;
        }
        for (const char *key : entry.keys) {
            // A value that does not fit the 8-byte buffer is no "yes".
            char szValue[8];
            if (key != nullptr && ZUVLCFileGetKeyValue(kDefaultsFile, key, szValue, sizeof szValue, 0) > 0 &&
                strcasecmp(szValue, "yes") == 0) {
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

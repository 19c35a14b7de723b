// Tells whether an option of a hash has exactly the expected value. Returns 1 when szKey exists and its
// value equals szExpected, else 0.
#include <cstring>

#include "zuvoservices/domain.h"

int WINIAdvConfIsYes(const ZUVLSZHASH *pHash, const char *szKey, const char *szExpected)
{
    if (szExpected == nullptr) {
        return 0;
    }
    const char *value = ZUVLCSzHashGetValue(pHash, szKey);
    return value != nullptr && std::strcmp(value, szExpected) == 0 ? 1 : 0;
}

// A positive decimal setting of a key=value file, or the caller's default.
#include <cerrno>
#include <cstdlib>

#include "storage/ssdcache/ssdcache_internal.h"
#include "zuvocore/file.h"

// Fetches the value as text and converts it strictly, with pUnreadable separating not-found from
// other read failures.
uint64_t zuvo::storage::detail::ZuvoInfoNumber(const char *szFile, const char *szKey, uint64_t absent,
                                               bool *pUnreadable)
{
    char value[64];
    int rc = ZUVLCFileGetKeyValue(szFile, szKey, value, sizeof value, 0);
    if (pUnreadable != nullptr) {
        *pUnreadable = rc < 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND;
    }
    // strtoull would accept leading blanks and a sign, turning "-1" into the largest value.
    if (rc <= 0 || value[0] < '0' || value[0] > '9') {
        return absent;
    }
    // strtoull sets errno on overflow but never clears it.
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(value, &end, 10);
    if (errno != 0 || *end != '\0' || v == 0) {
        return absent;
    }
    return v;
}

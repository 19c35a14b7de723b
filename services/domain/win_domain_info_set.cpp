// Sets a key of the domain information file to a formatted value (at most 1023 bytes). Returns 0; -1
// (0x0D00, the value does not fit, the write failed).
#include <cstdarg>
#include <cstdio>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

int ZUVOWinDomainInfoSet(const char *szKey, const char *szFormat, ...)
{
    if (szKey == nullptr || szKey[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szFormat == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char value[1024];
    va_list va;
    va_start(va, szFormat);
    const int n = std::vsnprintf(value, sizeof value, szFormat, va);
    va_end(va);
    // A cut value would record another controller or time than the one meant.
    if (n < 0 || n >= static_cast<int>(sizeof value)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return ZUVLCFileSetKeyValue(zuvo::services::domain::kDomainInfo, szKey, value, "%s=%s\n") == 1 ? 0 : -1;
}

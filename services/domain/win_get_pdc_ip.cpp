// The primary controller's address as the join recorded it in pdc_ip: the first line up to its first ':'
// or its end. Returns 1 with the address in the buffer (at least 16 bytes); -1 (0x0D00, 0x0900 not opened,
// 0x0A00 empty, 0x1100 longer than 15 characters).
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinGetPDCIP(char *szBuf)
{
    if (szBuf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(zuvo::services::domain::kPdcIp, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    char line[1024];
    if (std::fgets(line, sizeof line, fp.get()) == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    const size_t len = std::strcspn(line, ":\n");
    if (len > 15) {
        ZUVLC_ERR_SET(ZUVO_ERR_ADDRESS_TOO_LONG);
        return -1;
    }
    std::memcpy(szBuf, line, len);
    szBuf[len] = '\0';
    return 1;
}

// Asks winbind for a domain's SID: runs "wbinfo -D <domain>" and takes the value of the first output line
// that begins "SID" (two characters after its first ':', up to the line end). Returns 0 with the SID; -1
// (0x0D00, 0x0900 the tool cannot be started, 0x2900 the value does not fit, no such line).
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int WINIWbinfoDomSidRun(const char *szDomain, char *szBuf, int cbBuf)
{
    if (szDomain == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string output;
    if (RunWbinfo("-D", szDomain, &output) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Execute %s failed!", __FILE_NAME__, __LINE__, kWbinfo);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    std::string_view rest(output);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.starts_with("SID")) {
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon + 2 > line.size()) {
            break;
        }
        const std::string_view value = line.substr(colon + 2);
        if (value.size() >= static_cast<size_t>(cbBuf)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SPACE);
            return -1;
        }
        CopyCut(value, szBuf, cbBuf);
        return 0;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}

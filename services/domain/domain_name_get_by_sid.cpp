// Asks winbind for the name behind a SID: runs "wbinfo -s <sid>" and gives the first output line up to its
// last space (the name without the type number after it). Returns 0 with the name; -1 (0x0D00, the tool not
// started, no output, no space in the line, 0x0100 the name does not fit).
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVODomainNameGetBySid(const char *szSid, char *szBuf, int cbBuf)
{
    if (szSid == nullptr || szSid[0] == '\0' || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string output;
    if (RunWbinfo("-s", szSid, &output) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s fail.", __FILE_NAME__, __LINE__,
                            (std::string(kWbinfo) + " -s " + szSid).c_str());
        return -1;
    }
    const std::string_view line = std::string_view(output).substr(0, output.find('\n'));
    if (line.empty()) {
        zuvo::platform::Log(LOG_ERR, "%s:%d wbinfo Get name fail. sid=%s", __FILE_NAME__, __LINE__, szSid);
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    const size_t space = line.rfind(' ');
    if (space == std::string_view::npos) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    // A name cut to the buffer would name another account.
    if (space >= static_cast<size_t>(cbBuf)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    CopyCut(line.substr(0, space), szBuf, cbBuf);
    return 0;
}

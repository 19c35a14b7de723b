// 1 when the text is a port number: not empty, decimal digits only, at most 65535 (0 included); else 0 with
// 0x0D00.
#include <cctype>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

int ZUVOServiceConfPortIsLegal(const char *szText)
{
    bool legal = szText != nullptr && szText[0] != '\0';
    long value = 0;
    for (const char *p = szText; legal && *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            legal = false;
            break;
        }
        value = value * 10 + (*p - '0');
        legal = value <= 65535;
    }
    if (!legal) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d illegal ports number, port=%s, zuvoerr=" ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, szText != nullptr ? szText : "(null)", ZUVLC_ERR_ARGS);
        return 0;
    }
    return 1;
}

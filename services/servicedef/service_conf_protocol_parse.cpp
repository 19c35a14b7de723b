// The protocol bits of a comma list of "tcp" and "udp" in any letter case (repeats allowed); the text is
// trimmed and lower-cased in place. Returns 1, 2 or 3 (3 for NULL or an empty text); -1 with 0x0D00 for any
// other name.
#include <cctype>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfProtocolParse(char *szText)
{
    if (szText == nullptr || szText[0] == '\0') {
        return 3;
    }
    const std::string given(szText, std::string_view(szText).substr(0, 63).size());
    if (ZUVLCStrTrimSpace(szText, nullptr) < 0) {
        return -1;
    }
    if (szText[0] == '\0') {
        return 3;
    }
    for (char *p = szText; *p != '\0'; ++p) {
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    int bits = 0;
    for (const std::string &token : SplitTrimmed(szText, ',')) {
        if (token == "tcp") {
            bits |= 1;
        } else if (token == "udp") {
            bits |= 2;
        } else {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            zuvo::platform::Log(LOG_ERR,
                                "%s:%d protocol format error (%s)! It should be \"tcp\" or \"udp\" or \"tcp,udp\", "
                                "zuvoerr=" ZUVLC_ERR_FMT,
                                __FILE_NAME__, __LINE__, given.c_str(), ZUVLC_ERR_ARGS);
            return -1;
        }
    }
    return bits;
}

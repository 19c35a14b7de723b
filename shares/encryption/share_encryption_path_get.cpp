// Tells the lower folder of an encrypted share: "<parent>/@<last component>@" of its path, which lies next to
// the share folder. A lower folder already in the request is kept. Returns 0 or -1.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoshares/encryption.h"

int ZUVOShareEncryptionPathGet(ZUVOSHAREENC *pEnc)
{
    if (pEnc == nullptr || pEnc->pShare == nullptr) {
        return -1;
    }
    if (pEnc->szEncPath[0] != '\0') {
        return 0;
    }
    const char *szPath = pEnc->pShare->szPath != nullptr ? pEnc->pShare->szPath : "";
    const std::string_view path(szPath);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        zuvo::platform::Log(LOG_ERR, "%s:%d [%s] path error", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    const std::string_view parent = path.substr(0, slash);
    const std::string_view last = path.substr(slash + 1);
    // A lower folder that does not fit would name another folder: refuse it rather than cut it.
    const int n = std::snprintf(pEnc->szEncPath, sizeof pEnc->szEncPath, "%.*s/@%.*s@", static_cast<int>(parent.size()),
                                parent.data(), static_cast<int>(last.size()), last.data());
    if (n < 0 || static_cast<size_t>(n) >= sizeof pEnc->szEncPath) {
        pEnc->szEncPath[0] = '\0';
        zuvo::platform::Log(LOG_ERR, "%s:%d [%s] path error", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    return 0;
}

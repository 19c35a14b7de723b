// Parses a comma list of decimal ports (empty pieces skipped) into a new list at *ppList. Returns 0; -1 for
// a missing or empty text, a piece that is not digits only (a range included), or no memory.
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

int ZUVOFirewallPortsTextParse(const char *szText, ZUVLSZLIST **ppList)
{
    if (szText == nullptr || szText[0] == '\0' || ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *copy = ::strdup(szText);
    if (copy == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate for ports number, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate for ports number, errno=0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        std::free(copy);
        return -1;
    }
    int result = 0;
    char *save = nullptr;
    for (char *piece = ::strtok_r(copy, ",", &save); piece != nullptr; piece = ::strtok_r(nullptr, ",", &save)) {
        if (std::strspn(piece, "0123456789") != std::strlen(piece)) {
            Log(LOG_ERR, "%s:%d illegal ports number, port=%s", __FILE_NAME__, __LINE__, piece);
            result = -1;
            break;
        }
        if (ZUVLCSzListPush(&list, piece) < 0) {
            result = -1;
            break;
        }
    }
    std::free(copy);
    if (result != 0) {
        ZUVLCSzListFree(list);
        return -1;
    }
    *ppList = list;
    return 0;
}

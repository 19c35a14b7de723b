#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvoservices/home.h"

// Sizes the block at *ppResult (grown from the size its cbSize tells) for the strings "user name" and
// "home path" of the hash, clears the header, sets cbSize and copies both strings behind the header, the
// user name first. Returns 0; -1 (0x0D00 missing address, hash or key; 0x0200, logged).
extern "C" int ZUVOServiceHomeCheckResultAlloc(ZUVO_SERVICE_HOME_CHECK_RESULT **ppResult, const ZUVLSZHASH *pszConf)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != ppResult, "((void *)0) != ppResult", -1);
    ZUVLC_CHECK_ARG_TEXT(nullptr != pszConf, "NULL != pszConf", -1);
    const char *user = ZUVLCSzHashGetValue(pszConf, "user name");
    const char *home = ZUVLCSzHashGetValue(pszConf, "home path");
    if (user == nullptr || home == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbUser = std::strlen(user) + 1;
    size_t cbHome = std::strlen(home) + 1;
    size_t need = sizeof(ZUVO_SERVICE_HOME_CHECK_RESULT) + cbUser + cbHome;
    size_t cbAlloc = *ppResult != nullptr ? static_cast<size_t>((*ppResult)->cbSize) : 0;
    void *block = *ppResult;
    if (ZUVLCCheckAndRealloc(&block, &cbAlloc, need) != 0) {
        *ppResult = static_cast<ZUVO_SERVICE_HOME_CHECK_RESULT *>(block);
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCCheckAndRealloc() failed! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    auto *result = static_cast<ZUVO_SERVICE_HOME_CHECK_RESULT *>(block);
    std::memset(result, 0, sizeof(*result));
    result->cbSize = static_cast<int32_t>(need);
    char *strings = reinterpret_cast<char *>(result + 1);
    std::memcpy(strings, user, cbUser);
    std::memcpy(strings + cbUser, home, cbHome);
    result->szUserName = strings;
    result->szHomePath = strings + cbUser;
    *ppResult = result;
    return 0;
}

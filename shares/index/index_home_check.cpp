#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "shares/index/index_internal.h"
#include "zuvoservices/home.h"

// 1 when szPath lies in the folder szFolder (compared ignoring case) of the home of the user it belongs to,
// with the "homes" share and the user both checked; that user's name is copied into szOwner when given.
// Else 0.
extern "C" int IndexHomeCheck(const char *szPath, const char *szFolder, char *szOwner, int cbOwner)
{
    if (szPath == nullptr || szFolder == nullptr) {
        return 0;
    }
    ZUVO_SERVICE_HOME_CHECK_RESULT *result = nullptr;
    int found = ZUVOServiceHomePathCheck(szPath, 1, 1, &result);
    int covered = 0;
    if (found == 1) {
        char resolved[PATH_MAX];
        std::string home = ::realpath(result->szHomePath, resolved) != nullptr ? resolved : result->szHomePath;
        size_t folderLen = std::strlen(szFolder);
        if (std::strlen(szPath) > home.size()) {
            const char *rest = szPath + home.size() + 1;
            covered = strncasecmp(rest, szFolder, folderLen) == 0 && (rest[folderLen] == '/' || rest[folderLen] == '\0');
        }
        if (covered && szOwner != nullptr && cbOwner > 0) {
            std::strncpy(szOwner, result->szUserName, static_cast<size_t>(cbOwner) - 1);
            szOwner[cbOwner - 1] = '\0';
        }
    }
    ZUVOServiceHomeCheckResultFree(result);
    return covered;
}

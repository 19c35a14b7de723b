// PLACEHOLDER: share delete, which removes shares with their settings, is not built in this tree. Until it is,
// every call fails and changes nothing, so that no caller takes a share for deleted when it was not.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_set.h"

int ZUVOShareDelete(char **pszNames, int n, int, ZUVLMRESULT **)
{
    const char *szName = pszNames != nullptr && n > 0 && pszNames[0] != nullptr ? pszNames[0] : "";
    zuvo::platform::Log(LOG_ERR, "%s:%d not built: share [%s] not deleted", __FILE_NAME__, __LINE__, szName);
    // A code of its own, so that a caller reading the error record can tell this from a real failure.
    ZUVLCErrSetEx(0xF200, __FILE_NAME__, __LINE__);
    return -1;
}

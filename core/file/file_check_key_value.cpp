// Compares the value of szKey with szExpected ignoring ASCII case.
// Returns 1 when equal, 0 when not or on error (0x0D00 for NULL arguments), dflt when the key has no value.
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/file.h"

int ZUVLCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szExpected, int dflt)
{
    if (szFile == nullptr || szKey == nullptr || szExpected == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    char szValue[512];
    int ret = ZUVLCFileGetKeyValue(szFile, szKey, szValue, sizeof szValue, 0);
    if (ret < 0) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d ZUVLCFileGetKeyValue(%s) failed " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            szFile, ZUVLC_ERR_ARGS);
        return 0;
    }
    if (ret == 0) {
        return dflt;
    }
    return strcasecmp(szValue, szExpected) == 0 ? 1 : 0;
}

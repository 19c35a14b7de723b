// PLACEHOLDER: space deletion is not built yet. Until it is, every deletion fails, so that nothing that
// depends on a space being gone goes on as if it were. Returns -1 with 0x0D00 for a NULL path, else -1 with
// 0x2A00 and a log line.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_check.h"

extern "C" int ZUVOSpaceDelete(const char *szSpacePath)
{
    if (szSpacePath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d space deletion is not available: %s", __FILE_NAME__, __LINE__, szSpacePath);
    ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
    return -1;
}

// PLACEHOLDER: share set, which creates and changes shares, is not built in this tree. Until it is, every call
// fails and changes nothing, so that no caller takes a share for stored when it was not.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_set.h"

int ZUVOShareSet(const char *szOldName, ZUVOSHARE *pShare, const ZUVO_COPY_OPT *)
{
    const char *szName = pShare != nullptr && pShare->szName != nullptr ? pShare->szName : (szOldName != nullptr ? szOldName : "");
    zuvo::platform::Log(LOG_ERR, "%s:%d not built: share [%s] not stored", __FILE_NAME__, __LINE__, szName);
    // A code of its own, so that a caller reading the error record can tell this from a real failure.
    ZUVLCErrSetEx(0xF100, __FILE_NAME__, __LINE__);
    return -1;
}

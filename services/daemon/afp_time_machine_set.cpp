// Makes szNew the Time Machine share: always when szOld is NULL, else only when szOld is the current Time
// Machine share (a rename of another share changes nothing). Returns 0; -1.
#include <syslog.h>

#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;
using zuvo::platform::Log;

int ZUVOAfpTimeMachineSet(const char *szOld, const char *szNew)
{
    if (szNew == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char current[492];
    const int r = ZUVOAfpTimeMachineGet(current, sizeof current);
    if (r < 0) {
        Log(LOG_ERR, "%s:%d Failed to get time machine share, errno=0x[%X]", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (szOld != nullptr && (r == 0 || ZUVLCUnicodeUTF8StrCaseCmp(szOld, current) != 0)) {
        return 0;
    }
    return TimeMachineStore(szNew, true);
}

// The local time of t as the event log shows it, "%Y/%m/%d %H:%M:%S", in a process-wide buffer that the next
// call overwrites (empty for a time that has no calendar date).
#include <ctime>

#include "zuvocore/log.h"

extern "C" char *ZUVOLogTimeStrGet(time_t t)
{
    static char szTime[101];
    struct tm local = {};
    szTime[0] = '\0';
    tzset();
    if (localtime_r(&t, &local) != nullptr) {
        std::strftime(szTime, sizeof szTime, "%Y/%m/%d %H:%M:%S", &local);
    }
    return szTime;
}

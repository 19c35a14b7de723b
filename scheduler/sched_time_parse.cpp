// Sets the hour and minute of pDate from szTimeOrg: 3 to 5 characters, only digits and ':', the first ':' at
// position 1 or 2; the numbers before and after it are not limited to a range.
// Returns 0; -1 with 0x4000 (another form) or 0x0D00 (NULL argument).
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_date.h"

int ZUVOSchedTimeParse(const char *szTimeOrg, ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(szTimeOrg != nullptr, "((void *)0) != szTimeOrg", -1);
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "NULL != pDate", -1);
    size_t len = std::strlen(szTimeOrg);
    size_t colon = std::strcspn(szTimeOrg, ":");
    if (len < 3 || len > 5 || std::strspn(szTimeOrg, "0123456789:") != len || (colon != 1 && colon != 2)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad time format: [%s]", __FILE_NAME__, __LINE__, szTimeOrg);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    pDate->hour = static_cast<int32_t>(std::strtoul(szTimeOrg, nullptr, 10));
    pDate->minute = static_cast<int32_t>(std::strtoul(szTimeOrg + colon + 1, nullptr, 10));
    return 0;
}

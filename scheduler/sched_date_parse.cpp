// Sets the year, month and day of pDate from szDateOrg: 8 to 10 characters, only digits and '/', the first '/'
// at position 4 and the second two or three characters after it; the numbers are not limited to a range.
// Returns 0; -1 with 0x4000 (another form) or 0x0D00 (NULL argument).
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_date.h"

int ZUVOSchedDateParse(const char *szDateOrg, ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(szDateOrg != nullptr, "((void *)0) != szDateOrg", -1);
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "NULL != pDate", -1);
    size_t len = std::strlen(szDateOrg);
    size_t first = std::strcspn(szDateOrg, "/");
    size_t second = first < len ? first + 1 + std::strcspn(szDateOrg + first + 1, "/") : len;
    if (len < 8 || len > 10 || std::strspn(szDateOrg, "0123456789/") != len || first != 4 ||
        (second != first + 2 && second != first + 3)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad date format: [%s]", __FILE_NAME__, __LINE__, szDateOrg);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    pDate->year = static_cast<int32_t>(std::strtoul(szDateOrg, nullptr, 10));
    pDate->month = static_cast<int32_t>(std::strtoul(szDateOrg + first + 1, nullptr, 10));
    pDate->day = static_cast<int32_t>(std::strtoul(szDateOrg + second + 1, nullptr, 10));
    return 0;
}

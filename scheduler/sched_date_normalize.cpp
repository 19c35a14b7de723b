// Makes the year, month and day of pDate a calendar date through the C library's local time (a day past the
// month's end carries into the next month, month 13 into January of the next year) and fills in its weekday.
// The conversion is made at noon with daylight saving left to the C library, so that a change of the clock
// (even one at midnight, a day that has no 00:00) never moves the date; the caller's hour and minute stay.
// Returns 0; -1 with 0x0D00 (NULL) or 0x2A00 (the date has no local time).
#include <climits>
#include <cstdint>
#include <ctime>
#include <new>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_date.h"

int ZUVOSchedDateNormalize(ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "((void *)0) != pDate", -1);
    struct tm tm {};
    // Computed wide: a year or month near the 32-bit limits is a date without a local time, not an overflow.
    long long year = static_cast<long long>(pDate->year) - 1900;
    long long month = static_cast<long long>(pDate->month) - 1;
    time_t t = static_cast<time_t>(-1);
    if (year >= INT_MIN && year <= INT_MAX && month >= INT_MIN) {
        tm.tm_year = static_cast<int>(year);
        tm.tm_mon = static_cast<int>(month);
        tm.tm_mday = pDate->day;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        t = mktime(&tm);
    }
    struct tm out {};
    // Noon never falls on the second before the epoch, so -1 is always the failure.
    ZUVO_SCHED_DATE result{};
    if (t == static_cast<time_t>(-1) || localtime_r(&t, &out) == nullptr || !zuvo::sched::DateFromTm(out, &result)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        zuvo::platform::Log(LOG_ERR, "%s:%d localtime failed. %m", __FILE_NAME__, __LINE__);
        return -1;
    }
    result.hour = pDate->hour;
    result.minute = pDate->minute;
    *pDate = result;
    return 0;
}

int zuvo::sched::DateCache::Normalize(ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "((void *)0) != pDate", -1);
    const auto key = std::make_tuple(pDate->year, pDate->month, pDate->day);
    if (auto found = done_.find(key); found != done_.end()) {
        ZUVO_SCHED_DATE result = found->second;
        result.hour = pDate->hour;
        result.minute = pDate->minute;
        *pDate = result;
        return 0;
    }
    if (ZUVOSchedDateNormalize(pDate) < 0) {
        return -1;
    }
    try {
        done_.emplace(key, *pDate);
    } catch (const std::bad_alloc &) {
        // Not kept: the next ask works it out again.
    }
    return 0;
}

int zuvo::sched::DateCache::Now(ZUVO_SCHED_DATE *pDate)
{
    ZUVLC_CHECK_ARG_TEXT(pDate != nullptr, "((void *)0) != pDate", -1);
    if (!haveNow_) {
        if (ZUVOSchedDateNowGet(&now_) < 0) {
            return -1;
        }
        haveNow_ = true;
    }
    *pDate = now_;
    return 0;
}

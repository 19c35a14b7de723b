// Sets the task's "next trigger time": the local date and time of its next run after now, by its type (once,
// daily, weekly, monthly, yearly), its start date, run hour and minute, and its repeated runs of a day; "N/A"
// for a one-time task that will not run again.
// Returns 0; -1 with 0x0D00 (NULL task, or a type the scheduler does not know) or the code of the failed date
// step (the field is then left as it was).
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_date.h"

namespace {

// Most run times of one day that count.
constexpr int kMaxRuns = 32;

bool IsRunDay(const ZUVO_SCHED_TASK &t, int weekday)
{
    return t.szWeek[((weekday % 7) + 7) % 7] != '0';
}

// The first run of today after now (hour x 100 + minute compared), as the result's hour and minute.
bool TodaysRun(const ZUVO_SCHED_TASK &t, const ZUVO_SCHED_DATE &now, ZUVO_SCHED_DATE &result)
{
    uint64_t runs[kMaxRuns];
    int n = 0;
    runs[n++] = uint64_t{t.runHour} * 100 + t.runMin;
    if (t.repeatHour != 0) {
        uint64_t last = std::max(t.runHour, t.lastWorkHour);
        // Hours are counted in 64 bits, so a huge last work hour cannot wrap around and start the day again.
        for (uint64_t h = uint64_t{t.runHour} + t.repeatHour; h <= last && n < kMaxRuns; h += t.repeatHour) {
            runs[n++] = h * 100 + t.runMin;
        }
    }
    uint64_t current = static_cast<uint32_t>(now.hour) * 100ull + static_cast<uint32_t>(now.minute);
    for (int i = 0; i < n; ++i) {
        if (runs[i] > current) {
            result = now;
            result.hour = static_cast<int32_t>(runs[i] / 100);
            result.minute = static_cast<int32_t>(runs[i] % 100);
            return true;
        }
    }
    return false;
}

// The day of the next run after today, normalised. false with the record set when the date has no local time.
bool NextRunDay(const ZUVO_SCHED_TASK &t, const ZUVO_SCHED_DATE &now, ZUVO_SCHED_DATE &result,
                zuvo::sched::DateCache *pDates)
{
    result = now;
    switch (t.type) {
    case ZUVO_SCHED_TYPE_DAILY:
        result.day += 1;
        break;
    case ZUVO_SCHED_TYPE_WEEKLY: {
        int d = 1;
        while (d <= 7 && !IsRunDay(t, now.weekday + d)) {
            ++d;
        }
        result.day += d;
        break;
    }
    case ZUVO_SCHED_TYPE_MONTHLY:
        if (t.startDay <= static_cast<uint32_t>(now.day)) {
            result.month += 1;
        }
        result.day = static_cast<int32_t>(t.startDay);
        break;
    default: // yearly
        if (!(t.startMonth > static_cast<uint32_t>(now.month) ||
              (t.startMonth == static_cast<uint32_t>(now.month) && t.startDay > static_cast<uint32_t>(now.day)))) {
            // The last year a date can have has no next one.
            if (result.year == INT32_MAX) {
                ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
                zuvo::platform::Log(LOG_ERR, "%s:%d date normalization failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                    ZUVLC_ERR_ARGS);
                return false;
            }
            result.year += 1;
        }
        result.month = static_cast<int32_t>(t.startMonth);
        result.day = static_cast<int32_t>(t.startDay);
        break;
    }
    if ((pDates != nullptr ? pDates->Normalize(&result) : ZUVOSchedDateNormalize(&result)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d date normalization failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return false;
    }
    result.hour = static_cast<int32_t>(t.runHour);
    result.minute = static_cast<int32_t>(t.runMin);
    return true;
}

// Appends n in decimal, led by zeros to width digits (as "%0*u" prints it). The end of what was written.
char *Padded(char *out, unsigned n, int width)
{
    // The usual fields: exactly as many digits as the width.
    if (width == 2 && n < 100) {
        out[0] = static_cast<char>('0' + n / 10);
        out[1] = static_cast<char>('0' + n % 10);
        return out + 2;
    }
    if (width == 4 && n < 10000) {
        out[0] = static_cast<char>('0' + n / 1000);
        out[1] = static_cast<char>('0' + n / 100 % 10);
        out[2] = static_cast<char>('0' + n / 10 % 10);
        out[3] = static_cast<char>('0' + n % 10);
        return out + 4;
    }
    char digits[16];
    char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    for (long pad = width - (end - digits); pad > 0; --pad) {
        *out++ = '0';
    }
    std::memcpy(out, digits, static_cast<size_t>(end - digits));
    return out + (end - digits);
}

// "YYYY-MM-DD hh:mm", each field wider when its number is. Printed by hand: a listing writes it for every task.
void Write(ZUVO_SCHED_TASK &t, const ZUVO_SCHED_DATE &d)
{
    static_assert(sizeof t.szNextTriggerTime > 5 * 10 + 4, "room for the widest date and time");
    char *out = t.szNextTriggerTime;
    out = Padded(out, static_cast<unsigned>(d.year), 4);
    *out++ = '-';
    out = Padded(out, static_cast<unsigned>(d.month), 2);
    *out++ = '-';
    out = Padded(out, static_cast<unsigned>(d.day), 2);
    *out++ = ' ';
    out = Padded(out, static_cast<unsigned>(d.hour), 2);
    *out++ = ':';
    out = Padded(out, static_cast<unsigned>(d.minute), 2);
    *out = '\0';
}

} // namespace

int ZUVOSchedTaskNextTriggerCalc(ZUVO_SCHED_TASK *pTask)
{
    return zuvo::sched::NextTriggerCalc(pTask, nullptr);
}

int zuvo::sched::NextTriggerCalc(ZUVO_SCHED_TASK *pTask, DateCache *pDates)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVO_SCHED_TASK &t = *pTask;
    auto fail = [&] {
        zuvo::platform::Log(LOG_ERR, "%s:%d get trigger date failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            static_cast<long>(t.id), ZUVLC_ERR_ARGS);
        return -1;
    };
    ZUVO_SCHED_DATE now{};
    if ((pDates != nullptr ? pDates->Now(&now) : ZUVOSchedDateNowGet(&now)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get date failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return fail();
    }
    if (t.type < ZUVO_SCHED_TYPE_ONCE || t.type > ZUVO_SCHED_TYPE_YEARLY) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return fail();
    }

    bool today = false;
    if (t.type == ZUVO_SCHED_TYPE_DAILY) {
        today = true;
    } else if (t.type == ZUVO_SCHED_TYPE_WEEKLY) {
        today = IsRunDay(t, now.weekday);
    } else {
        ZUVO_SCHED_DATE start{};
        start.year = static_cast<int32_t>(t.startYear);
        start.month = static_cast<int32_t>(t.startMonth);
        start.day = static_cast<int32_t>(t.startDay);
        int cmp = ZUVOSchedDateCompare(&now, &start);
        if (cmp < 0) {
            // A start still to come is written as it stands, not normalised.
            start.hour = static_cast<int32_t>(t.runHour);
            start.minute = static_cast<int32_t>(t.runMin);
            Write(t, start);
            return 0;
        }
        if (cmp == 0) {
            today = true;
        } else if (t.type == ZUVO_SCHED_TYPE_MONTHLY) {
            today = static_cast<uint32_t>(now.day) == t.startDay;
        } else if (t.type == ZUVO_SCHED_TYPE_YEARLY) {
            today = static_cast<uint32_t>(now.month) == t.startMonth && static_cast<uint32_t>(now.day) == t.startDay;
        }
    }

    ZUVO_SCHED_DATE result{};
    if (today && TodaysRun(t, now, result)) {
        Write(t, result);
        return 0;
    }
    if (t.type == ZUVO_SCHED_TYPE_ONCE) {
        std::snprintf(t.szNextTriggerTime, sizeof t.szNextTriggerTime, "%s", ZUVO_SCHED_NO_TRIGGER);
        return 0;
    }
    if (!NextRunDay(t, now, result, pDates)) {
        return fail();
    }
    Write(t, result);
    return 0;
}

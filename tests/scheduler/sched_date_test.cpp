/*
 * Checks the calendar side of the scheduler: the next trigger time of a task, the normalisation of
 * dates that run past their month or year, a cache of that, date comparison, the parsing of times
 * and dates, and the one-time seeding of the random generator. Tests that depend on local time set
 * the zone first and the clock second, because the clock is given as wall-clock time and converted
 * with the zone in force. Tables of inputs and expected results drive most checks. A failure is
 * recognised by the return value together with the error record, the logged text or fields left as
 * they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "scheduler/sched_internal.h"
#include "tests/support/sandbox.h"
#include "tests/support/sched_fixture.h"
#include "zuvocore/err.h"
#include "zuvosched/sched_date.h"
#include "zuvosched/sched_task.h"

using namespace zuvo::test;

namespace {

// Switches the whole process to another time zone. It has to run before SetLocalNow(), whose
// mktime() reads the wall-clock time in the zone in force.
void UseZone(const char *zone)
{
    setenv("TZ", zone, 1);
    // localtime_r() need not reread TZ by itself, so without this call an earlier zone could still
    // be in use.
    tzset();
}

// Fixes the clock at a local time of the zone in use.
void SetLocalNow(int year, int month, int day, int hour, int minute)
{
    // The braces zero the fields not set below, so the seconds are 0 and the clock stands exactly
    // on the minute.
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0: 2013-05-15 is stored as 113, 4, 15.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // With -1 mktime() works out whether summer time applies on that date; a fixed 0 or 1 would
    // put the clock an hour off in part of the year.
    tm.tm_isdst = -1;
    zuvo::platform::SetNow(mktime(&tm));
}

// One task and the trigger time it must give. Rows are filled by position, so the field order
// matters: numbers ending in 8, 0, 2, 14 mean a first run at 8:00 and a repeat after each 2 hours
// up to hour 14. The first character of week is Sunday, so "0001000" is Wednesday.
struct TriggerCase {
    const char *what;
    int type;
    const char *week;
    unsigned startYear, startMonth, startDay, runHour, runMin, repeatHour, lastWorkHour;
    const char *expected;
};

// Copies the row into a zeroed task, runs the calculation and returns the text it left in the
// task. The checks compare that text, so clock and zone must be set before the call.
std::string Trigger(const TriggerCase &c)
{
    Task t = ZeroTask();
    t->type = c.type;
    std::strcpy(t->szWeek, c.week);
    t->startYear = c.startYear;
    t->startMonth = c.startMonth;
    t->startDay = c.startDay;
    t->runHour = c.runHour;
    t->runMin = c.runMin;
    t->repeatHour = c.repeatHour;
    t->lastWorkHour = c.lastWorkHour;
    // A marker, so that a calculation which reports success without writing a result shows up as
    // "unset" instead of as an empty text.
    std::strcpy(t->szNextTriggerTime, "unset");
    // An ASSERT would return without a value, which does not compile in a function returning a
    // string; the EXPECT records the failure and goes on.
    EXPECT_EQ(0, ZUVOSchedTaskNextTriggerCalc(t.get()));
    return t->szNextTriggerTime;
}

// These go into the task's type unconverted, so their order must match the scheduler's own
// numbers, from once as 0 to yearly as 4.
enum { ONCE, DAILY, WEEKLY, MONTHLY, YEARLY };

// Now is Wednesday 2013-05-15 10:30.
TEST(SchedNextTrigger, EveryTypeFromAWednesdayMorning)
{
    // A run must lie after now: at 10:30 a daily task for 10:30 moves to the 16th. Repeats from 8
    // by 2 up to 14 give 8, 10, 12, 14, so 12:00 is next; up to 9 leaves just 8:00, which has
    // passed. A last hour below the run hour still leaves the first run. Adding 4294967295 to hour
    // 1 wraps to 0 in 32 bits, and the search for a later run must still end. A week without days
    // gives the date eight days on, the 23rd. A one-time date is printed as stored, even month 13.
    const TriggerCase cases[] = {
        {"daily before now", DAILY, "1111111", 2012, 1, 1, 9, 0, 0, 0, "2013-05-16 09:00"},
        {"daily after now", DAILY, "1111111", 2012, 1, 1, 11, 0, 0, 0, "2013-05-15 11:00"},
        {"daily at this minute", DAILY, "1111111", 2012, 1, 1, 10, 30, 0, 0, "2013-05-16 10:30"},
        {"repeated, a later run today", DAILY, "1111111", 2012, 1, 1, 8, 0, 2, 14, "2013-05-15 12:00"},
        {"repeated, none left today", DAILY, "1111111", 2012, 1, 1, 8, 0, 2, 9, "2013-05-16 08:00"},
        {"last work hour below run hour", DAILY, "1111111", 2012, 1, 1, 11, 0, 1, 3, "2013-05-15 11:00"},
        {"huge last work hour", DAILY, "1111111", 2012, 1, 1, 4294967290u, 0, 4294967295u, 4294967295u,
         "2013-05-15 4294967290:00"},
        {"repeat hour wraps", DAILY, "1111111", 2012, 1, 1, 1, 0, 4294967295u, 4294967295u, "2013-05-16 01:00"},
        {"weekly on weekends", WEEKLY, "1000001", 2012, 1, 1, 9, 0, 0, 0, "2013-05-18 09:00"},
        {"weekly with no day", WEEKLY, "0000000", 2012, 1, 1, 9, 0, 0, 0, "2013-05-23 09:00"},
        {"weekly today later", WEEKLY, "0001000", 2012, 1, 1, 11, 0, 0, 0, "2013-05-15 11:00"},
        {"weekly today past", WEEKLY, "0001000", 2012, 1, 1, 9, 0, 0, 0, "2013-05-22 09:00"},
        {"once ahead", ONCE, "1111111", 2013, 5, 20, 7, 5, 0, 0, "2013-05-20 07:05"},
        {"once gone", ONCE, "1111111", 2013, 5, 1, 7, 5, 0, 0, "N/A"},
        {"once today later", ONCE, "1111111", 2013, 5, 15, 11, 0, 0, 0, "2013-05-15 11:00"},
        {"once today past", ONCE, "1111111", 2013, 5, 15, 9, 0, 0, 0, "N/A"},
        {"once ahead, not normalised", ONCE, "1111111", 2014, 13, 1, 9, 0, 0, 0, "2014-13-01 09:00"},
        {"monthly on the 31st", MONTHLY, "1111111", 2013, 1, 31, 6, 0, 0, 0, "2013-05-31 06:00"},
        {"monthly earlier day", MONTHLY, "1111111", 2013, 1, 3, 6, 0, 0, 0, "2013-06-03 06:00"},
        {"monthly today later", MONTHLY, "1111111", 2013, 1, 15, 11, 0, 0, 0, "2013-05-15 11:00"},
        {"yearly today later", YEARLY, "1111111", 2012, 5, 15, 12, 0, 0, 0, "2013-05-15 12:00"},
        {"yearly yesterday", YEARLY, "1111111", 2012, 5, 14, 12, 0, 0, 0, "2014-05-14 12:00"},
        {"yearly later this year", YEARLY, "1111111", 2012, 12, 31, 0, 0, 0, 0, "2013-12-31 00:00"},
    };
    // The zone comes before the clock, since the clock is converted with it.
    UseZone("UTC");
    SetLocalNow(2013, 5, 15, 10, 30);
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Trigger() returns a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(c.expected, Trigger(c));
    }
}

// Next days across month and year ends and clock changes: the date never moves with the clock.
TEST(SchedNextTrigger, MonthEndsYearEndsAndClockChanges)
{
    // The numbers after the zone are the local time now; the task follows. On January 31 at 7:00
    // the 6:00 run has passed, so the monthly task moves to February 31, which is 3 days past the
    // 28th: March 3. A yearly task from February 29 lands on March 1 in 2013. Berlin has no 02:30
    // on 2013-03-31 and Sao Paulo no 00:00 on 2013-10-20, yet date and hour must come out as
    // written. The empty week also shows that daily, monthly and yearly tasks get a date without
    // it.
    const struct {
        const char *zone;
        int y, mo, d, h, mi;
        TriggerCase task;
    } cases[] = {
        {"UTC",
         2013,
         1,
         31,
         7,
         0,
         {"February 31 carries into March", MONTHLY, "", 2013, 1, 31, 6, 0, 0, 0, "2013-03-03 06:00"}},
        {"UTC",
         2013,
         4,
         30,
         23,
         0,
         {"day 31 of a 30-day month", DAILY, "", 2013, 1, 1, 22, 0, 0, 0, "2013-05-01 22:00"}},
        {"UTC", 2012, 2, 28, 23, 0, {"February 29 of 2012", DAILY, "", 2012, 1, 1, 1, 0, 0, 0, "2012-02-29 01:00"}},
        {"UTC", 2013, 2, 28, 23, 0, {"no February 29 in 2013", DAILY, "", 2012, 1, 1, 1, 0, 0, 0, "2013-03-01 01:00"}},
        {"UTC", 2013, 12, 31, 23, 0, {"December to January", DAILY, "", 2012, 1, 1, 1, 0, 0, 0, "2014-01-01 01:00"}},
        {"UTC", 2013, 12, 20, 8, 0, {"monthly past December", MONTHLY, "", 2013, 1, 5, 6, 0, 0, 0, "2014-01-05 06:00"}},
        {"UTC",
         2012,
         2,
         29,
         8,
         0,
         {"yearly from February 29", YEARLY, "", 2012, 2, 29, 6, 0, 0, 0, "2013-03-01 06:00"}},
        {"Europe/Berlin",
         2013,
         3,
         30,
         23,
         0,
         {"Berlin spring forward", DAILY, "", 2012, 1, 1, 2, 30, 0, 0, "2013-03-31 02:30"}},
        {"Europe/Berlin",
         2013,
         10,
         26,
         23,
         30,
         {"Berlin fall back", DAILY, "", 2012, 1, 1, 0, 0, 0, 0, "2013-10-27 00:00"}},
        {"America/New_York",
         2013,
         3,
         9,
         23,
         59,
         {"New York spring forward", WEEKLY, "1000000", 2012, 1, 1, 0, 0, 0, 0, "2013-03-10 00:00"}},
        {"America/New_York",
         2013,
         11,
         3,
         1,
         30,
         {"New York fall back, today", DAILY, "", 2012, 1, 1, 1, 45, 0, 0, "2013-11-03 01:45"}},
        {"America/Sao_Paulo",
         2013,
         10,
         19,
         12,
         0,
         {"Sao Paulo, no midnight on the 20th", DAILY, "", 2012, 1, 1, 0, 0, 0, 0, "2013-10-20 00:00"}},
        {"America/Sao_Paulo",
         2013,
         10,
         19,
         12,
         0,
         {"Sao Paulo, monthly on the 20th", MONTHLY, "", 2013, 1, 20, 0, 0, 0, 0, "2013-10-20 00:00"}},
        {"America/Sao_Paulo",
         2013,
         10,
         20,
         12,
         0,
         {"Sao Paulo, the day after", DAILY, "", 2012, 1, 1, 0, 0, 0, 0, "2013-10-21 00:00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.task.what);
        // Each row brings its own zone, and the clock on the next line is read in it.
        UseZone(c.zone);
        SetLocalNow(c.y, c.mo, c.d, c.h, c.mi);
        EXPECT_EQ(c.task.expected, Trigger(c.task));
    }
}

TEST(SchedDateNormalize, MakesCalendarDatesInEveryZone)
{
    // The date asked, the date expected and its weekday, with Sunday as 0. April 31 becomes May 1,
    // month 13 becomes January of the next year, and day 0 of January 2013 is December 31, 2012.
    // October 20, March 31 and November 3 are days on which one of the zones below changes its
    // clocks, so a shift by an hour could move the date.
    const struct {
        int y = 0, m = 0, d = 0;
        int ey, em, ed, wd;
    } cases[] = {
        {2013, 4, 31, 2013, 5, 1, 3},    {2012, 2, 29, 2012, 2, 29, 3}, {2013, 2, 29, 2013, 3, 1, 5},
        {2013, 2, 31, 2013, 3, 3, 0},    {2013, 12, 32, 2014, 1, 1, 3}, {2013, 13, 1, 2014, 1, 1, 3},
        {2013, 10, 20, 2013, 10, 20, 0}, {2013, 3, 31, 2013, 3, 31, 0}, {2013, 11, 3, 2013, 11, 3, 0},
        {2013, 1, 0, 2012, 12, 31, 1},
    };
    for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York", "America/Sao_Paulo"}) {
        UseZone(zone);
        for (auto c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.y) + "-" + std::to_string(c.m) + "-" +
                         std::to_string(c.d));
            // The weekday 9 cannot be right, so it has to be replaced by a computed one, while
            // hour 17 and minute 42 must come through unchanged.
            ZUVO_SCHED_DATE d{c.y, c.m, c.d, 9, 17, 42};
            ASSERT_EQ(0, ZUVOSchedDateNormalize(&d));
            EXPECT_EQ(c.ey, d.year);
            EXPECT_EQ(c.em, d.month);
            EXPECT_EQ(c.ed, d.day);
            EXPECT_EQ(c.wd, d.weekday);
            EXPECT_EQ(17, d.hour);
            EXPECT_EQ(42, d.minute);
        }
    }
    UseZone("UTC");
    // The month alone carries some 178 million years into a year already at the limit of an int,
    // more than struct tm can hold.
    ZUVO_SCHED_DATE huge{INT32_MAX, INT32_MAX, 1, 0, 0, 0};
    // Clears the record, so that the code checked below must come from this call.
    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOSchedDateNormalize(&huge));
    EXPECT_EQ(ZUVLC_ERR_CHILD, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" localtime failed. "));
    EXPECT_EQ(-1, ZUVOSchedDateNormalize(nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pDate)=[0]"));
}

// A cache of normalised dates answers as the normalisation itself, for every date however often it is asked and
// whatever hour and minute the asker has: dates of one day in other months and years are not confused, and a
// date that fails fails each time, logged each time.
TEST(SchedDateNormalize, ACacheAnswersAsTheNormalisation)
{
    UseZone("Europe/Berlin");
    // Day 32 is asked for January and February of 2013 and for January of 2014, which give
    // February 1, March 4 and February 1 a year later; a cache keyed by less than the full date
    // would mix them up. Two dates come again with another hour and minute, which must not be
    // taken from the first asker.
    const ZUVO_SCHED_DATE asked[] = {{2013, 1, 32, 0, 1, 2},  {2013, 2, 32, 0, 3, 4},  {2014, 1, 32, 0, 5, 6},
                                     {2013, 1, 32, 0, 23, 59}, {2013, 13, 1, 0, 7, 8}, {2014, 1, 1, 0, 9, 10},
                                     {2013, 3, 31, 0, 2, 30},  {2013, 2, 32, 0, 11, 0}};
    // One cache serves both rounds, so in the second round it has met each of these dates before.
    zuvo::sched::DateCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const ZUVO_SCHED_DATE &a : asked) {
            SCOPED_TRACE(std::to_string(a.year) + "-" + std::to_string(a.month) + "-" + std::to_string(a.day));
            ZUVO_SCHED_DATE plain = a;
            ZUVO_SCHED_DATE cached = a;
            ASSERT_EQ(0, ZUVOSchedDateNormalize(&plain));
            ASSERT_EQ(0, cache.Normalize(&cached));
            // Compares the whole record, so the weekday, hour and minute must agree as well as the
            // date.
            EXPECT_EQ(0, std::memcmp(&plain, &cached, sizeof plain));
        }
    }
    for (int round = 0; round < 2; ++round) {
        // Emptied in each round, so the second failure has to log its own message.
        ClearSyslog();
        ZUVO_SCHED_DATE huge{INT32_MAX, INT32_MAX, 1, 0, 0, 0};
        EXPECT_EQ(-1, cache.Normalize(&huge));
        EXPECT_TRUE(SyslogContains(" localtime failed. "));
    }
    // The zone outlives this test within the process, so it is set back from Berlin.
    UseZone("UTC");
}

TEST(SchedDate, NowAndComparison)
{
    UseZone("Europe/Berlin");
    SetLocalNow(2013, 5, 15, 10, 30);
    ZUVO_SCHED_DATE now{};
    ASSERT_EQ(0, ZUVOSchedDateNowGet(&now));
    EXPECT_EQ(2013, now.year);
    EXPECT_EQ(5, now.month);
    EXPECT_EQ(15, now.day);
    EXPECT_EQ(3, now.weekday);
    EXPECT_EQ(10, now.hour);
    EXPECT_EQ(30, now.minute);
    EXPECT_EQ(-1, ZUVOSchedDateNowGet(nullptr));

    // Year, month and day alone decide: the first pair differs in weekday, hour and minute and
    // still compares equal. The last row fixes that a year of -1 ranks after 2013.
    const struct {
        ZUVO_SCHED_DATE a, b;
        int cmp;
    } cases[] = {
        {{2013, 5, 15, 0, 0, 0}, {2013, 5, 15, 6, 23, 59}, 0}, {{2013, 5, 14, 0, 0, 0}, {2013, 5, 15, 0, 0, 0}, -1},
        {{2013, 6, 1, 0, 0, 0}, {2013, 5, 31, 0, 0, 0}, 1},    {{2012, 12, 31, 0, 0, 0}, {2013, 1, 1, 0, 0, 0}, -1},
        {{-1, 1, 1, 0, 0, 0}, {2013, 1, 1, 0, 0, 0}, 1},
    };
    for (auto c : cases) {
        EXPECT_EQ(c.cmp, ZUVOSchedDateCompare(&c.a, &c.b));
        // Swapping the arguments must turn the sign around, and leave 0 as it is.
        EXPECT_EQ(-c.cmp, ZUVOSchedDateCompare(&c.b, &c.a));
    }
    // A missing argument gives the same -1 as an earlier date, so the log line is what tells the
    // two apart.
    EXPECT_EQ(-1, ZUVOSchedDateCompare(nullptr, &now));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pDate1)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedDateCompare(&now, nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != pDate2)=[0]"));
}

TEST(SchedDateParse, TimeAndDateTexts)
{
    // One or two digits stand on each side of the colon, and their range is not checked, so 99:99
    // passes. A further colon after the minutes is accepted, a further digit is not. Refused rows
    // leave hour and minute out.
    const struct {
        const char *text;
        int ok;
        int hour = 0, minute = 0;
    } times[] = {
        {"7:05", 1, 7, 5}, {"07:5", 1, 7, 5}, {"23:59", 1, 23, 59}, {"99:99", 1, 99, 99},
        {"1:2", 1, 1, 2},  {"0705", 0},       {"7:5:", 1, 7, 5},    {"123:4", 0},
        {"7:", 0},         {"a7:05", 0},      {"7 :05", 0},         {"", 0},
        {"7:0500", 0},
    };
    for (auto c : times) {
        SCOPED_TRACE(c.text);
        // The -1 in hour and minute shows whether a refused text wrote anything; the year 1 shows
        // that the date part is left alone.
        ZUVO_SCHED_DATE d{1, 2, 3, 4, -1, -1};
        ZUVLCErrSet(0);
        ClearSyslog();
        ASSERT_EQ(c.ok ? 0 : -1, ZUVOSchedTimeParse(c.text, &d));
        if (c.ok) {
            EXPECT_EQ(c.hour, d.hour);
            EXPECT_EQ(c.minute, d.minute);
        } else {
            EXPECT_EQ(ZUVLC_ERR_BAD_FORMAT, ZUVLCErrGet());
            EXPECT_TRUE(SyslogContains(std::string(" Bad time format: [") + c.text + "]"));
            EXPECT_EQ(-1, d.hour);
        }
        EXPECT_EQ(1, d.year);
    }
    // The year takes four digits, month and day one or two, all parted by slashes. Ranges are not
    // checked here either: 2013/13/40 is read as it stands.
    const struct {
        const char *text;
        int ok;
        int y = 0, m = 0, d = 0;
    } dates[] = {
        {"2013/5/15", 1, 2013, 5, 15},
        {"2013/05/15", 1, 2013, 5, 15},
        {"2013/5/1", 1, 2013, 5, 1},
        {"2013/13/40", 1, 2013, 13, 40},
        {"13/05/15", 0},
        {"2013-05-15", 0},
        {"2013/5/", 0},
        {"2013//515", 0},
        {"2013/123/1", 0},
        {"20135/1/15", 0},
        {"2013/05/155", 0},
        {"2013/0515", 0},
    };
    for (auto c : dates) {
        SCOPED_TRACE(c.text);
        // The reverse of the time test: the date fields hold the marker -1, and hour 5 must
        // survive both success and refusal.
        ZUVO_SCHED_DATE d{-1, -1, -1, 4, 5, 6};
        ZUVLCErrSet(0);
        ClearSyslog();
        ASSERT_EQ(c.ok ? 0 : -1, ZUVOSchedDateParse(c.text, &d));
        if (c.ok) {
            EXPECT_EQ(c.y, d.year);
            EXPECT_EQ(c.m, d.month);
            EXPECT_EQ(c.d, d.day);
        } else {
            EXPECT_EQ(ZUVLC_ERR_BAD_FORMAT, ZUVLCErrGet());
            EXPECT_TRUE(SyslogContains(std::string(" Bad date format: [") + c.text + "]"));
            EXPECT_EQ(-1, d.year);
        }
        EXPECT_EQ(5, d.hour);
    }
    ZUVO_SCHED_DATE d{};
    EXPECT_EQ(-1, ZUVOSchedTimeParse(nullptr, &d));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szTimeOrg)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedTimeParse("7:05", nullptr));
    EXPECT_EQ(-1, ZUVOSchedDateParse(nullptr, &d));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != szDateOrg)=[0]"));
    EXPECT_EQ(-1, ZUVOSchedDateParse("2013/5/15", nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (NULL != pDate)=[0]"));
}

TEST(SchedNextTrigger, AFailedCalculationLeavesTheFieldAndLogsTheTask)
{
    UseZone("UTC");
    Task t = ZeroTask();
    t->id = 17;
    t->type = MONTHLY;
    t->startDay = 1;
    std::strcpy(t->szNextTriggerTime, "old");

    // The clock beyond any date: only a 64-bit clock reaches past the years that a date can hold.
    constexpr bool kWideClock = sizeof(time_t) > 4;
    if (kWideClock) {
        // The largest 64-bit time lies in a year that the int of struct tm cannot hold, so getting
        // today's date already fails, before the task is looked at.
        zuvo::platform::SetNow(std::numeric_limits<time_t>::max());
        EXPECT_EQ(-1, ZUVOSchedTaskNextTriggerCalc(t.get()));
        EXPECT_STREQ("old", t->szNextTriggerTime);
        EXPECT_TRUE(SyslogContains(" get date failed. [0x2A00 "));
        EXPECT_TRUE(SyslogContains(" get trigger date failed. [17] [0x2A00 "));
    }

    // The last month that the clock reaches: the next month has no date. That is December of the last year a
    // date can have for a 64-bit clock, and January 2038 for a 32-bit one.
    time_t lastMonth = std::numeric_limits<time_t>::max() - 5 * 86400;
    if (kWideClock) {
        struct tm last {};
        // Month 11 is December. On the 15th the run of day 1 has passed, so the monthly task needs
        // January of the year INT32_MAX + 1, which no longer fits.
        last.tm_year = INT32_MAX - 1900;
        last.tm_mon = 11;
        last.tm_mday = 15;
        // timegm() reads the fields as UTC, which matches the zone set at the start of this test.
        lastMonth = timegm(&last);
    }
    zuvo::platform::SetNow(lastMonth);
    ClearSyslog();
    EXPECT_EQ(-1, ZUVOSchedTaskNextTriggerCalc(t.get()));
    EXPECT_STREQ("old", t->szNextTriggerTime);
    EXPECT_TRUE(SyslogContains(" date normalization failed. [0x2A00 "));
    t->type = YEARLY;
    EXPECT_EQ(-1, ZUVOSchedTaskNextTriggerCalc(t.get()));

    // Back to a time that has a date, so that the unknown type 9 is what makes the calculation
    // fail.
    zuvo::platform::SetNow(0);
    t->type = 9;
    EXPECT_EQ(-1, ZUVOSchedTaskNextTriggerCalc(t.get()));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_EQ(-1, ZUVOSchedTaskNextTriggerCalc(nullptr));
    EXPECT_TRUE(SyslogContains("Invaild Argument (((void *)0) != pTask)=[0]"));
}

TEST(SchedRandomSeed, SeedsOncePerProcess)
{
    // Uses up the one seeding of this process, whether or not it has happened before.
    ZUVOSchedRandomSeed();
    srandom(42);
    long expected = random();
    srandom(42);
    // If this call seeded again, the next random() would no longer be the first number after
    // srandom(42).
    ZUVOSchedRandomSeed();
    EXPECT_EQ(expected, random());
}

} // namespace

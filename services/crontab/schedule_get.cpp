// Reads the first "/etc/crontab" line of szCommand (a non-comment line that contains it) into pSchedule: the
// minute, the hour field (one hour, or first-last/step), the weekday field ("*" or day numbers joined by ",")
// and, as the command, the first word of the line's command, its escaping undone. The line is looked for by
// the command as it is written, or as an older release wrote it.
// Returns 1; 0 when no line holds the command (0x2000); -1 with 0x0D00 (NULL argument), 0x4000 (the line is not
// in the schedule form) or the code of the failed read (0x0100 for a line of 1024 characters or more).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "services/crontab/crontab_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::services::crontab;

namespace {

// Room of the hour and weekday fields, terminating NUL included.
constexpr size_t kFieldSize = 20;

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A decimal number as the C library's "%d" conversion reads it: leading blanks, a sign, digits. Values beyond
// an int are held at its limits. false when no digit follows.
bool ReadNumber(std::string_view &in, int &value)
{
    size_t i = 0;
    while (i < in.size() && IsBlank(in[i])) {
        ++i;
    }
    bool negative = false;
    if (i < in.size() && (in[i] == '+' || in[i] == '-')) {
        negative = in[i] == '-';
        ++i;
    }
    size_t digits = i;
    long long v = 0;
    while (i < in.size() && std::isdigit(static_cast<unsigned char>(in[i]))) {
        if (v <= INT_MAX) {
            v = v * 10 + (in[i] - '0');
        }
        ++i;
    }
    if (i == digits) {
        return false;
    }
    v = negative ? -v : v;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    in.remove_prefix(i);
    return true;
}

// The number a piece of text starts with, 0 when it starts with none.
int LeadingNumber(std::string_view text)
{
    int value = 0;
    return ReadNumber(text, value) ? value : 0;
}

void SkipBlanks(std::string_view &in)
{
    while (!in.empty() && IsBlank(in.front())) {
        in.remove_prefix(1);
    }
}

// One word after blanks, as "%s" reads it. false when the line ends first.
bool ReadWord(std::string_view &in, std::string &word)
{
    SkipBlanks(in);
    size_t n = 0;
    while (n < in.size() && !IsBlank(in[n])) {
        ++n;
    }
    if (n == 0) {
        return false;
    }
    word.assign(in.substr(0, n));
    in.remove_prefix(n);
    return true;
}

bool ReadLiteral(std::string_view &in, std::string_view literal)
{
    SkipBlanks(in);
    if (in.substr(0, literal.size()) != literal) {
        return false;
    }
    in.remove_prefix(literal.size());
    return true;
}

// The fields of a line of the form "minute hours * * weekdays root command", read the way the scan format
// "%d\t%s\t*\t*\t%s\troot\t%s" reads them: each field that was reached is filled, the scan stops at the first
// piece that does not match.
struct LineFields {
    int minute = 0;
    std::string hours;
    std::string weekdays;
    std::string command;
};

void ScanLine(std::string_view in, LineFields &f)
{
    if (!ReadNumber(in, f.minute) || !ReadWord(in, f.hours) || !ReadLiteral(in, "*") || !ReadLiteral(in, "*") ||
        !ReadWord(in, f.weekdays) || !ReadLiteral(in, "root")) {
        return;
    }
    ReadWord(in, f.command);
}

} // namespace

int ZUVOScheduleGet(const char *szCommand, PZUVOSCHEDULE pSchedule)
{
    if (szCommand == nullptr || pSchedule == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char line[ZUVO_SCHEDULE_LINE_SIZE] = {};
    int r = ZUVLCFileGetLine(kCrontab, CronLinePattern(szCommand).c_str(), line, sizeof line, 0);
    if (r < 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fail to get schedule line from /etc/crontab", __func__, __LINE__);
        return -1;
    }
    if (r == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return 0;
    }

    LineFields f;
    ScanLine(line, f);
    // A field too long for its 20 bytes means the line is not one of ours, just as a missing field does.
    if (f.hours.empty() || f.weekdays.empty() || f.hours.size() >= kFieldSize || f.weekdays.size() >= kFieldSize) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        zuvo::platform::Log(LOG_ERR, "%s(%d): wday or hours field from /etc/crontab is empty ", __func__, __LINE__);
        return -1;
    }

    int mask = 0;
    if (f.weekdays == "*") {
        mask = 127;
    } else {
        std::string_view rest(f.weekdays);
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view piece = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (piece.empty()) {
                continue;
            }
            int day = LeadingNumber(piece);
            if (day < 0 || day > 7) {
                zuvo::platform::Log(LOG_ERR, "%s(%d): wday field exceeded. : %d", __func__, __LINE__, day);
                continue;
            }
            // cron reads 7 as Sunday too; reading it as no day would leave a Sunday job without any day.
            mask |= 1 << (day % 7);
        }
    }

    int first = 0;
    int last = 0;
    int step = 0;
    if (f.hours.find('-') != std::string::npos && f.hours.find('/') != std::string::npos) {
        std::string_view h(f.hours);
        if (ReadNumber(h, first) && ReadLiteral(h, "-") && ReadNumber(h, last) && ReadLiteral(h, "/")) {
            ReadNumber(h, step);
        }
    } else if (f.hours.size() > 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        zuvo::platform::Log(LOG_ERR, "%s(%d): hour field format error. : %s", __func__, __LINE__, f.hours.c_str());
        return -1;
    } else {
        first = last = LeadingNumber(f.hours);
    }
    if (first < 0 || first > 23 || last < 0 || last > 23 || step < 0 || step > 23) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        zuvo::platform::Log(LOG_ERR, "%s(%d): hour field exceeded. : ", __func__, __LINE__);
        return -1;
    }

    pSchedule->weekdayMask = mask;
    pSchedule->firstHour = first;
    pSchedule->lastHour = last;
    pSchedule->hourStep = step;
    pSchedule->minute = f.minute;
    pSchedule->runsPerDay = step != 0 ? (last - first) / step + 1 : 1;
    if (!f.command.empty()) {
        const std::string command = CronUnescaped(f.command);
        std::memcpy(pSchedule->szCommand, command.c_str(), command.size() + 1);
    }
    return 1;
}

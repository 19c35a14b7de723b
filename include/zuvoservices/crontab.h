// Schedules kept as lines of the system crontab "/etc/crontab": one line per schedule, found again by the text
// of its command (the first non-comment line that contains it), and a generic edit of one crontab line.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Room of a schedule's command and of the whole crontab line built from it, terminating NUL included.
#define ZUVO_SCHEDULE_COMMAND_SIZE 1024
#define ZUVO_SCHEDULE_LINE_SIZE 1024

// One schedule; the caller owns it and clears it before use.
typedef struct _tag_ZUVOSCHEDULE {
    int weekdayMask; // bit 0 Sunday ... bit 6 Saturday; 127 every day
    int firstHour;   // 0..23; the only hour when hourStep is 0
    int hourStep;    // 0..23; 0 once a day
    int lastHour;    // 0..23, not before firstHour
    int minute;      // 0..59
    int runsPerDay;  // filled by ZUVOScheduleGet, ignored when writing
    char szCommand[ZUVO_SCHEDULE_COMMAND_SIZE];
} ZUVOSCHEDULE, *PZUVOSCHEDULE;

// Reads the first crontab line of szCommand into pSchedule (its command field gets the line's first word only).
// 1 found, 0 none (0x2000), -1 on failure (0x0D00 for NULL arguments).
int ZUVOScheduleGet(const char *szCommand, PZUVOSCHEDULE pSchedule);
// Writes the schedule's line (bAppend 0: replaces the command's first line or appends; else appends), then
// signals crond. 0; -1 (0x0D00 for a bad schedule).
int ZUVOScheduleSet(const ZUVOSCHEDULE *pSchedule, int bAppend);
// ZUVOScheduleSet without signalling crond.
int ZUVOScheduleSetNoHup(const ZUVOSCHEDULE *pSchedule, int bAppend);
// Removes the first crontab line of szCommand (none is no failure), then signals crond. 0; -1.
int ZUVOScheduleRemove(const char *szCommand);
// ZUVOScheduleRemove without signalling crond.
int ZUVOScheduleRemoveNoHup(const char *szCommand);
// Replaces the first crontab line that contains szPattern by szLine, or appends szLine when none does; with
// szLine NULL removes that line (none is no failure). Then gives "/etc/crontab" mode 0644 and, when bHup is
// exactly 1, signals crond. 0; -1 (0x0D00 for a NULL pattern).
int ZUVOCrontabUpdate(const char *szPattern, const char *szLine, int bHup);

#ifdef __cplusplus
}
#endif

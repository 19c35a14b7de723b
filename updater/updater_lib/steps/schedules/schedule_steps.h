// What the steps that turn old crontab schedules into scheduled tasks share: the backup kinds, the week text
// of a weekday mask, and the command lines they give tasks, which crond runs as root through the shell.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "zuvosched/sched_task.h"

namespace zuvo::updater::schedule {

// One kind of backup: its configuration file (one section per backup task), its tool, the format of a task's
// command (tool, then section name), and the task's application and action.
struct BackupKind {
    const char *szFile;
    const char *szTool;
    const char *szFormat;
    const char *szApp;
    const char *szAction;
};

inline constexpr char kLunBkpFile[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";
inline constexpr int kLunLocal = 3;
inline constexpr int kLunNetwork = 4;

inline constexpr BackupKind kBackupKinds[] = {
    {"/etc/zuvolocalbkp.conf", "/usr/zuvo/bin/zuvolocalbkp", "%s -a \"%s\"", "ZUVO.VKT.BackupApp.LocalBackup",
     "#tree:leaf_usbbkp#"},
    {"/etc/zuvonetbkp.conf", "/usr/zuvo/bin/zuvonetbkp", "%s -a \"%s\"", "ZUVO.VKT.BackupApp.NetBackup",
     "#netbackup:netbkp_subject#"},
    {"/etc/zuvonetbkps3.conf", "/usr/zuvo/bin/zuvonetbkps3", "%s --s3add \"%s\"", "ZUVO.VKT.BackupApp.S3Backup",
     "#netbackup:netbkp_s3_main_subject#"},
    {kLunBkpFile, "/usr/zuvo/bin/zuvolunbkp", "%s --eq \"%s\"", "ZUVO.VKT.BackupApp.LUNBackup",
     "#lunbkp:local_lunbkp#"},
    {kLunBkpFile, "/usr/zuvo/bin/zuvolunbkp", "%s --eq \"%s\"", "ZUVO.VKT.BackupApp.LUNBackup", "#lunbkp:net_lunbkp#"},
};

// Room of a command line the steps build, terminating NUL included.
inline constexpr size_t kCommandSize = 1024;

// Seven characters '0' or '1', Sunday first: '1' for each bit of the mask.
inline std::string WeekText(int mask)
{
    std::string week(7, '0');
    for (int i = 0; i < 7; ++i) {
        if (mask & (1 << i)) {
            week[i] = '1';
        }
    }
    return week;
}

// A text as one word of a shell line: in single quotes, each single quote as '\''.
inline std::string SingleQuoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

// A value taken from a configuration file as one word of a command line: as it is when it holds only
// characters that the shell takes literally, else single-quoted, so that the file can never add shell text
// to a line that crond runs as root.
inline std::string ShellWord(std::string_view text)
{
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("_,.:/@+=-%").find(c) != std::string_view::npos;
        if (!plain) {
            return SingleQuoted(text);
        }
    }
    return std::string(text);
}

// A backup task's command: format (with two "%s", the second inside double quotes) filled with the tool and
// the section name, cut to kCommandSize - 1 characters. A name holding a character that stays special inside
// double quotes ('$', '`', '"', '\\', or a line break) is put in single quotes instead, so that a section name
// cannot run commands of its own.
inline std::string BackupCommand(std::string_view format, std::string_view tool, std::string_view section)
{
    bool plain = section.find_first_of("$`\"\\\n\r") == std::string_view::npos;
    std::string out;
    int arg = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%s") == 0) {
            out += arg++ == 0 ? std::string(tool) : std::string(section);
            ++i;
        } else if (!plain && format.compare(i, 4, "\"%s\"") == 0) {
            out += SingleQuoted(section);
            i += 3;
            ++arg;
        } else {
            out += format[i];
        }
    }
    if (out.size() >= kCommandSize) {
        out.resize(kCommandSize - 1);
    }
    return out;
}

// The id of the scheduled task that section szSection of szConfFile records as "schedule_id" (strtol, base
// 10), or 0 when it records none or one of 0 or less.
long RecordedTaskId(const char *szConfFile, const char *szSection);

// The id of the task that an earlier run, cut short, already made of the schedule that wanted describes, with
// the crontab made again from the store so that the task has its line (see adopt_converted_task.cpp); 0 none;
// -1 when the tasks cannot be listed or the crontab not written.
long AdoptConvertedTask(const ZUVO_SCHED_TASK &wanted, const std::set<long> &taken);

} // namespace zuvo::updater::schedule

extern "C" {
// Turns the crontab line of one backup task's command into a scheduled task and records the task's id (or -1
// when the task has no line) as "schedule_id" of its section. 0; -1.
int ConvertBackupTaskToSchedule(const char *szCommand, const char *szConfFile, const char *szSection, int kind);
// Gives every scheduled task of the backup tasks of szConfFile the command made from szFormat. 0; -1 only when
// memory runs out.
int UpdateBackupSchedSetting(const char *szConfFile, const char *szTool, const char *szFormat);
}

// Reads the md superblock of a member device as the RAID tool prints it.
// Returns 1 when the tool printed anything (the record filled from it), 0 when it printed nothing, -1 on a
// parse failure.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/str.h"
#include "zuvostorage/raid.h"

namespace {

// Turns the tool's text output into a superblock record. ZUVORAIDSuperblockGet takes the whole
// output from Examine, cuts it into lines in place and splits each at its first colon; KeyLine
// then trims both halves and stores the keys it knows, using LevelCode for the RAID level. Keys it
// does not know are passed over, while a malformed known value ends the parse with -1. Parsing
// writes terminators into the buffer, so that has to stay writable and allocated until the loop
// ends.
int LevelCode(const char *text)
{
    static const struct {
        const char *name;
        int code;
    } kLevels[] = {{"raid5", ZUVO_RAID_LEVEL_5}, {"raid1", ZUVO_RAID_LEVEL_1},   {"raid0", ZUVO_RAID_LEVEL_0},
                   {"raid10", ZUVO_RAID_LEVEL_10}, {"raid6", ZUVO_RAID_LEVEL_6}, {"linear", ZUVO_RAID_LEVEL_LINEAR}};
    for (const auto &level : kLevels) {
        if (std::strcmp(text, level.name) == 0) {
            return level.code;
        }
    }
    // A name outside the table is not an error: it yields the RAID 5 code and parsing goes on.
    return ZUVO_RAID_LEVEL_5;
}

// One "key : value" line; false on a line that cannot be understood.
bool KeyLine(char *key, char *val, RAID_SUPERBLOCK *pSb)
{
    // The tool pads keys to line up the colons, so both halves must be trimmed before the exact
    // comparisons below can match.
    if (ZUVLCStrTrimSpace(key, nullptr) < 0 || ZUVLCStrTrimSpace(val, nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to trim key:'%s' or val: '%s'.", __FILE_NAME__, __LINE__, key, val);
        return false;
    }
    if (std::strcmp(key, "Version") == 0) {
        char *dot = std::strchr(val, '.');
        if (dot == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d bad version format: '%s'.", __FILE_NAME__, __LINE__, val);
            return false;
        }
        // atoi stops at the first non-digit: "1.2" gives 1 and 2, "0.90.00" gives 0 and 90.
        pSb->major = std::atoi(val);
        pSb->minor = std::atoi(dot + 1);
    } else if (std::strcmp(key, "Array UUID") == 0 || std::strcmp(key, "UUID") == 0) {
        // A note in parentheses may follow the UUID.
        val[std::strcspn(val, "(")] = '\0';
        // Cutting at the parenthesis leaves the blanks before it, which would make a later strcmp
        // of UUIDs fail.
        ZUVLCStrTrimSpace(val, nullptr);
        std::snprintf(pSb->szUUID, sizeof(pSb->szUUID), "%s", val);
    } else if (std::strcmp(key, "Raid Devices") == 0) {
        pSb->raidDevices = std::atoi(val);
    } else if (std::strcmp(key, "Raid Level") == 0) {
        pSb->level = LevelCode(val);
    } else if (std::strcmp(key, "Name") == 0 || std::strcmp(key, "Preferred Minor") == 0) {
        // "nas:2" and a plain "2" both give "/dev/md2"; atoi ignores a note after the number.
        const char *colon = std::strrchr(val, ':');
        std::snprintf(pSb->szArrayDev, sizeof(pSb->szArrayDev), "/dev/md%d", std::atoi(colon ? colon + 1 : val));
    } else if (std::strcmp(key, "Device Role") == 0) {
        // The prefix is 14 characters long, so "Active device 3" gives role 3.
        if (std::strncmp(val, "Active device ", 14) == 0) {
            pSb->role = std::atoi(val + 14);
        } else if (std::strstr(val, "spare") != nullptr) {
            pSb->role = -1;
        } else {
            zuvo::platform::Log(LOG_ERR, "%s:%d bad device order format: '%s'.", __FILE_NAME__, __LINE__, val);
            return false;
        }
    } else if (std::strcmp(key, "Events") == 0) {
        pSb->events = std::atoi(val);
    }
    return true;
}

}  // namespace

// Fields whose keys do not appear keep the caller's values, so pass a zeroed record as
// ZUVORAIDUUIDGet does. After -1 the record may be partly filled.
extern "C" int ZUVORAIDSuperblockGet(const char *szDev, RAID_SUPERBLOCK *pSb)
{
    if (szDev == nullptr || pSb == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char *output = nullptr;
    int rc = zuvo::storage::raid::Examine(szDev, &output);
    zuvo::core::UniqueMalloc<char> hold(output);
    // A negative result with output in hand is still parsed; without output, a nonnegative one
    // skips the loop and returns 0.
    if (rc < 0 && output == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to popen cmd = '/sbin/mdadm -E %s 2>/dev/null', errno=%m.",
                            __FILE_NAME__, __LINE__, szDev);
        return -1;
    }
    bool any = false;
    for (char *line = output; line != nullptr && *line != '\0';) {
        // The next line is found before the colon is cut, since strchr would stop at that new
        // terminator. Clipping to 1023 characters therefore loses only the rest of this line.
        char *next = std::strchr(line, '\n');
        if (next != nullptr) {
            *next++ = '\0';
        }
        line[std::min<size_t>(std::strlen(line), 1023)] = '\0';
        any = true;
        // Only the first colon splits, which keeps the colons inside a UUID or name in the value.
        if (char *colon = std::strchr(line, ':'); colon != nullptr) {
            *colon = '\0';
            if (!KeyLine(line, colon + 1, pSb)) {
                return -1;
            }
        } else if (std::strncmp(line, "this", 4) == 0) {
            char *val = line + 4;
            if (ZUVLCStrTrimSpace(val, nullptr) < 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Failed to trim val: '%s'.", __FILE_NAME__, __LINE__, val);
                return -1;
            }
            // A row such as "this 1 8 17 1 active sync" has no colon; its first number, 1, becomes
            // the role.
            pSb->role = std::atoi(val);
        }
        line = next;
    }
    return any ? 1 : 0;
}

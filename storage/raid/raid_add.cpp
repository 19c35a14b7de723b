// Adds a device to an array: a member or spare of RAID 1, 5, 6 or 10 (the tool's words kept in
// "/tmp/raid_add.log"), or one more member of a linear array. Returns 0, or -1 for bad arguments, an
// unreadable array, RAID 0 or an unknown level, or a failed command.
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"

extern "C" int ZUVORAIDAdd(const char *szPath, const char *szDev)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || szDev == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    RAID_INFO *info = nullptr;
    if (ZUVORAIDInfoGet(szPath, &info) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID '%s' info. Can not add disk into it. ", __FILE_NAME__, __LINE__,
            szPath);
        return -1;
    }
    int level = info->level;
    ZUVORAIDInfoFree(info);
    std::vector<std::string> args;
    std::string text;
    zuvo::storage::raid::RunOutput out;
    switch (level) {
    case ZUVO_RAID_LEVEL_1:
    case ZUVO_RAID_LEVEL_5:
    case ZUVO_RAID_LEVEL_6:
    case ZUVO_RAID_LEVEL_10:
        args = {"/sbin/mdadm", szPath, "-a", szDev};
        text = std::string("/sbin/mdadm ") + szPath + " -a " + szDev + " > /tmp/raid_add.log 2>&1";
        out.szFile = "/tmp/raid_add.log";
        break;
    case ZUVO_RAID_LEVEL_LINEAR:
        args = {"/sbin/mdadm", "--grow", szPath, "-a", szDev};
        text = std::string("/sbin/mdadm --grow ") + szPath + " -a " + szDev + " > /dev/null 2>&1";
        break;
    default:
        Log(LOG_ERR, "%s:%d Bad raid level to add disk: %d", __FILE_NAME__, __LINE__, level);
        return -1;
    }
    int status = zuvo::storage::raid::RunTool(args, out);
    if (status != 0) {
        Log(LOG_ERR, "%s:%d Failed to '%s', WEXITSTATUS(err) = %d, ret = %d", __FILE_NAME__, __LINE__, text.c_str(),
            status < 0 ? 0 : status, -1);
        return -1;
    }
    return 0;
}

// Grows the number of active devices of an array by nAdd (a reshape of RAID 5 or 6 keeps its backup file
// under "/etc/raid/bkp_reshape"). Returns 0; the tool's exit status when it failed; -1 for bad arguments, an
// unreadable array, or a tool that could not run or was killed.
#include <ctime>
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"

extern "C" int ZUVORAIDDevCountChange(const char *szPath, int nAdd)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || nAdd < 1) {
        Log(LOG_ERR, "%s:%d Bad parameters: diskCount=%d ", __FILE_NAME__, __LINE__, nAdd);
        return -1;
    }
    RAID_INFO *info = nullptr;
    if (ZUVORAIDInfoGet(szPath, &info) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID '%s' info. Can not add disk into it. ", __FILE_NAME__, __LINE__,
            szPath);
        return -1;
    }
    int level = info->level, number = info->number, wanted = info->raidDisks + nAdd;
    ZUVORAIDInfoFree(info);
    std::string option;
    if (level == ZUVO_RAID_LEVEL_5 || level == ZUVO_RAID_LEVEL_6) {
        zuvo::storage::raid::RunTool({"/bin/mkdir", "-p", "/etc/raid/bkp_reshape"});
        time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        char stamp[32];
        strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
        option = "--backup-file=/etc/raid/bkp_reshape/md" + std::to_string(number) + "_" + stamp;
    }
    std::vector<std::string> args{"/sbin/mdadm", "--grow", szPath, "-n", std::to_string(wanted)};
    if (!option.empty()) {
        args.push_back(option);
    }
    int status = zuvo::storage::raid::RunTool(args);
    if (status != 0) {
        std::string text = std::string("/sbin/mdadm --grow ") + szPath + " -n " + std::to_string(wanted) + " " +
                           option + " >/dev/null 2>&1";
        Log(LOG_ERR, "%s:%d mdadm failed to [%s], errno=%d", __FILE_NAME__, __LINE__, text.c_str(), status);
        return status;
    }
    // The kernel takes a moment to start the reshape.
    zuvo::platform::Sleep(2);
    return 0;
}

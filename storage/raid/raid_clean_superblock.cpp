// Wipes the md superblock of every "sd" disk or partition in "/proc/partitions" that carries szUUID. Returns
// 0 when every such device was wiped; -1 for bad arguments, an unreadable partition table or a wipe that
// failed (the scan stops there).
#include <cstring>
#include <string>
#include <vector>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/proc.h"

bool zuvo::storage::raid::SuperblockCarriers(const char *szUUID, std::vector<std::string> &devs)
{
    using zuvo::platform::Log;
    devs.clear();
    char *argv[] = {const_cast<char *>("/bin/grep"), const_cast<char *>("sd"), const_cast<char *>("/proc/partitions"),
                    nullptr};
    char *output = nullptr;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &output;
    int rc = ZUVLCProcExecArgvEx(argv[0], argv, &opt);
    zuvo::core::UniqueMalloc<char> hold(output);
    // grep says 1 when no line matched: no disks, nothing carries the UUID.
    if (rc < 0 || rc > 1) {
        Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, "/bin/grep sd /proc/partitions");
        return false;
    }
    for (char *line = output; line != nullptr && *line != '\0';) {
        char *next = std::strchr(line, '\n');
        if (next != nullptr) {
            *next++ = '\0';
        }
        line[std::strcspn(line, "\n")] = '\0';
        if (std::strlen(line) > 255) {
            line[255] = '\0';
        }
        const char *name = std::strstr(line, "sd");
        std::string dev = name != nullptr ? std::string("/dev/") + name : std::string();
        dev.erase(dev.find_last_not_of(" \t\r") + 1);
        line = next;
        RAID_SUPERBLOCK sb{};
        if (!dev.empty() && ZUVORAIDSuperblockGet(dev.c_str(), &sb) == 1 && std::strcmp(sb.szUUID, szUUID) == 0) {
            devs.push_back(dev);
        }
    }
    return true;
}

extern "C" int ZUVORAIDCleanSuperblock(const RAID_INFO *pInfo, const char *szUUID)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr || szUUID == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<std::string> carriers;
    if (!zuvo::storage::raid::SuperblockCarriers(szUUID, carriers)) {
        return -1;
    }
    for (const std::string &dev : carriers) {
        if (zuvo::storage::raid::RunTool({"/sbin/mdadm", "--zero-superblock", dev}) != 0) {
            Log(LOG_ERR, "%s:%d Failed to zero RAID superblock '%s'", __FILE_NAME__, __LINE__, dev.c_str());
            Log(LOG_ERR, "%s:%d Failed to clean suerblock of '%s'", __FILE_NAME__, __LINE__, dev.c_str());
            return -1;
        }
        Log(LOG_ERR, "%s:%d [Info] Clean RAID superblock on '%s'", __FILE_NAME__, __LINE__, dev.c_str());
    }
    return 0;
}

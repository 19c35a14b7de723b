// The least any reader of an md array's record must ask: the array device opened once, the kernel asked once
// each for the array's information, its size and its sync status (through the platform's md requests, which
// on the appliance go to its kernel and in the sandbox appliance to the stand-in that answers for it), and
// the state and slot of each member read once from the array's sysfs folder.
#pragma once

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/raid/md_u.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench/floor_ratio.h"
#include "platform/md.h"

namespace zuvo::bench {

// The record's facts of array mdN; false when the device or a request failed.
inline bool AskArray(int n, std::vector<char> &buf)
{
    const std::string number = std::to_string(n);
    int fd = open(("/dev/md" + number).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    mdu_array_info_t info{};
    uint64_t bytes = 0;
    zuvo::platform::MdSyncStatus sync{};
    bool ok = zuvo::platform::MdRequest(fd, GET_ARRAY_INFO, &info) == 0 &&
              zuvo::platform::MdRequest(fd, BLKGETSIZE64, &bytes) == 0 &&
              zuvo::platform::MdRequest(fd, zuvo::platform::kMdSyncStatus, &sync) == 0;
    close(fd);
    const std::string dir = "/sys/block/md" + number + "/md";
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            if (std::string_view(e->d_name).substr(0, 4) == "dev-") {
                const std::string member = dir + "/" + e->d_name;
                ReadEveryFile(member + "/state", buf);
                ReadEveryFile(member + "/slot", buf);
            }
        }
        closedir(d);
    }
    return ok;
}

} // namespace zuvo::bench

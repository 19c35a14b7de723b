// Whether an array is clean: its array_state in sysfs begins "clean". Returns 1 or 0; -1 with 0x0D00, 0xBE00,
// 0x0900 or 0x0A00.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

// Turns the path into an md number, reads one line of that array's sysfs attribute and compares
// its start. The answer is a snapshot: the kernel may change the state right after the read.
extern "C" int ZUVORAIDCheckActive(const char *szPath)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int num = 0;
    if (!zuvo::storage::raid::MdNumber(szPath, &num)) {
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_BAD_PATH);
        return -1;
    }
    char path[128];
    std::snprintf(path, sizeof(path), "/sys/block/md%d/md/array_state", num);
    zuvo::core::UniqueFile fp(std::fopen(path, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    char line[512];
    if (std::fgets(line, sizeof(line), fp.get()) == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to get result from [%s]", __FILE_NAME__, __LINE__, path);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    // The comparison stops after five characters because fgets keeps the newline: "clean\n" gives
    // 1, while "active\n" and "active-idle\n" give 0.
    return std::strncmp(line, "clean", 5) == 0 ? 1 : 0;
}

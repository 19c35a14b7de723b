// Splits a name into its disk part (the longest prefix without the digits 1 to 9, so "md0" keeps its 0) and
// the partition number that follows. Returns the number, 0 when there is none, -1 for an empty name, bad
// arguments (0x0D00) or a disk part that does not fit into szDisk (0x0100).
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskPartitionNumGet(const char *szName, char *szDisk, int cbDisk)
{
    if (szName == nullptr || szDisk == nullptr || cbDisk < 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = std::strcspn(szName, "123456789");
    if (len == 0) {
        return -1;
    }
    if (len >= static_cast<size_t>(cbDisk)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(szDisk, szName, len);
    szDisk[len] = '\0';
    if (szName[len] == '\0') {
        return 0;
    }
    long n = std::strtol(szName + len, nullptr, 10);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

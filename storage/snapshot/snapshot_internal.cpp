// The helpers of snapshot_internal.h.
#include <cstdlib>

#include "storage/snapshot/snapshot_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::storage::detail {

int SnapOriginVolumeNumber(const char *szVolumePath)
{
    constexpr std::string_view kPrefix = "/volume";
    if (szVolumePath == nullptr) {
        return -1;
    }
    std::string_view path = szVolumePath;
    // At most nine digits, so the largest number, 999999999, fits an int and the loop can't
    // overflow.
    if (path.substr(0, kPrefix.size()) != kPrefix || path.size() == kPrefix.size() ||
        path.size() > kPrefix.size() + 9) {
        return -1;
    }
    int n = 0;
    for (char c : path.substr(kPrefix.size())) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    // "/volume0" is refused here, while "/volume01" gives 1, the same as "/volume1".
    return n >= 1 ? n : -1;
}

int SnapOriginDmRun(const char *szSub, const char *szName, const char *szTable)
{
    // The name is an argument of its own, so blanks or quotes in it are not interpreted.
    const char *argv[] = {"dmsetup", szSub, szName, nullptr};
    ZUVLPROCOPT opt{};
    opt.szInput = szTable;
    int rc = ZUVLCProcExecArgvEx(kDmsetup, const_cast<char *const *>(argv), &opt);
    return rc == 0 ? 0 : -1;
}

std::string SnapOriginTable(long long sectors, const char *szDev)
{
    for (const char *p = szDev; *p != '\0'; ++p) {
        // The cast keeps bytes above 0x7f from turning negative and being refused as control
        // characters.
        if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7f) {
            return "";
        }
    }
    // 2048 sectors over "/dev/md2" give "0 2048 snapshot-origin /dev/md2" and a newline, mapped
    // from sector 0.
    return "0 " + std::to_string(sectors) + " snapshot-origin " + szDev + "\n";
}

}  // namespace zuvo::storage::detail

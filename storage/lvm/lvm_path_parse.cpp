// Takes a VG path "/dev/vg<N>" or an LV path "/dev/vg<N>/<LV>" apart. The number is decimal digits only and
// the LV name a single path element, so that nothing else passes for a pool's path. Returns 0 or -1.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMPathParse(const char *szPath, LVM_VG_PATH *pPath)
{
    using namespace zuvo::storage::detail;
    if (szPath == nullptr || pPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view path(szPath);
    constexpr std::string_view prefix = "/dev/vg";
    int num = -1;
    std::string_view lv;
    bool ok = path.substr(0, prefix.size()) == prefix;
    if (ok) {
        std::string_view rest = path.substr(prefix.size());
        const char *end = rest.data() + rest.size();
        auto [p, ec] = std::from_chars(rest.data(), end, num);
        ok = ec == std::errc() && p != rest.data() && rest[0] >= '0' && rest[0] <= '9';
        if (ok && p != end) {
            lv = std::string_view(p + 1, end - p - 1);
            ok = *p == '/' && !lv.empty() && lv.find('/') == std::string_view::npos && lv != "." && lv != ".." &&
                 lv.size() < sizeof pPath->szLVName;
        }
    }
    if (!ok) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unsupported vg path: %s", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    pPath->vgNum = num;
    std::snprintf(pPath->szVGPath, sizeof pPath->szVGPath, "/dev/vg%d", num);
    std::snprintf(pPath->szVGName, sizeof pPath->szVGName, "vg%d", num);
    LvmCopy(pPath->szLVName, lv);
    return 0;
}

// The uuid of an LV, from "lvs -o lv_uuid". Returns 0 with the trimmed uuid, or -1 (0x0D00 for bad
// arguments) when lvs cannot be run or prints no uuid.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"
#include "zuvocore/err.h"

extern "C" int ZUVOLVMLVUUIDGet(const char *szLVPath, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szLVPath == nullptr || szBuf == nullptr || cbBuf <= 0 || !LvmNamesFit({szLVPath})) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string text;
    std::string output;
    if (LvmRun({"/sbin/lvs", "--noheading", "-o", "lv_uuid", szLVPath}, &text, LvmOut::Collect, &output) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to do '%s', errno=%m", __FILE_NAME__, __LINE__, text.c_str());
        return -1;
    }
    std::vector<std::string> lines = LvmLines(output);
    if (lines.empty()) {
        return -1;
    }
    std::vector<std::string> f = LvmFields(lines[0], " \t\r");
    if (f.empty() || f[0].size() >= static_cast<size_t>(cbBuf)) {
        return -1;
    }
    std::memcpy(szBuf, f[0].c_str(), f[0].size() + 1);
    return 0;
}

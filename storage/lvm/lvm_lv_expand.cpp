// Grows an LV to a size in MiB, or over all free space of its VG for 0; the tool's report goes to
// "/var/log/lv_log_expand". Returns 0 or -1.
#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMLVExpand(const char *szVGPath, const char *szLVName, unsigned long long ullSizeMiB)
{
    using namespace zuvo::storage::detail;
    if (!LvmNamesFit({szVGPath, szLVName})) {
        LvmBadParameters(__FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<std::string> args{"/sbin/lvextend", "--alloc", "inherit", std::string(szVGPath) + "/" + szLVName};
    if (ullSizeMiB == 0) {
        args.emplace_back("-l100%VG");
    } else {
        args.emplace_back("--size");
        args.push_back(std::to_string(ullSizeMiB) + "M");
    }
    return LvmChange(args, LvmFailText::Do, __FILE_NAME__, __LINE__, LvmOut::ExpandLog);
}

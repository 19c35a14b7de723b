// The update's "VERSION" and the installed system's "VERSION" and "zuvoinfo.conf", read by the analysis.
#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/analysis/analysis.h"

int zuvo::fuzz::VersionFile(const uint8_t *data, size_t size)
{
    std::string dir = std::string(kWorkDir) + "/upd";
    std::string root = std::string(kWorkDir) + "/sys";
    WriteInput(dir + "/VERSION", data, size);
    WriteInput(root + "/etc.defaults/VERSION", data, size);
    WriteInput(root + "/etc.defaults/zuvoinfo.conf", data, size);
    UPDT_PATCH_VERSION patch{};
    UPDT_SYS_INFO sys{};
    int code = 0;
    UPDTGetPatchVersionInfo(dir.c_str(), &patch, &code);
    UPDTGetSysVersionInfo(root.c_str(), &sys, &code);
    return 0;
}

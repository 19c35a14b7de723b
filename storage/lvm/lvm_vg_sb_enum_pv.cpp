// The PV names of a VG, from "vgs -o pv_name", each line without the tool's two-blank indentation.
// The names are pushed into *ppList (a new list when it is NULL). Returns 0, or -1 when vgs cannot be run or a
// name cannot be kept.
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"
#include "zuvocore/szlist.h"

extern "C" int ZUVOLVMVGSBEnumPV(const char *szVGPath, ZUVLSZLIST **ppList)
{
    using namespace zuvo::storage::detail;
    if (szVGPath == nullptr || ppList == nullptr || !LvmNamesFit({szVGPath})) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    std::string output;
    if (LvmRun({"/sbin/vgs", "--noheading", "-o", "pv_name", szVGPath}, &text, LvmOut::Collect, &output) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, text.c_str());
        return -1;
    }
    if (*ppList == nullptr && (*ppList = ZUVLCSzListAlloc(256)) == nullptr) {
        return -1;
    }
    for (std::string line : LvmLines(output)) {
        // A line too short to hold a name after the indentation names none.
        if (line.size() <= 2) {
            continue;
        }
        line.erase(0, 2);
        line.erase(line.find_last_not_of(" \t") + 1);
        if (line.empty()) {
            continue;
        }
        if (ZUVLCSzListPush(ppList, line.c_str()) < 0) {
            return -1;
        }
    }
    return 0;
}

// The PVs as pvs lists them, newest first. A line that does not parse is skipped. Returns their number with
// the chain stored, or -1 (nothing stored) when pvs cannot be run or memory runs out.
#include <cstdlib>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMPVSBEnum(LVM_PV_SB_LIST **ppList)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    std::string output;
    if (LvmRun({"/sbin/pvs", "--noheading", "-o", "pv_name,vg_name,vg_uuid,pv_count", "--separator", "|"}, &text,
               LvmOut::Collect, &output) < 0) {
        Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, text.c_str());
        return -1;
    }
    LVM_PV_SB_LIST *pHead = nullptr;
    int count = 0;
    for (const std::string &line : LvmLines(output)) {
        auto *pPV = static_cast<LVM_PV_SB *>(std::calloc(1, sizeof(LVM_PV_SB)));
        if (pPV == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
            ZUVOLVMPVSBListFree(pHead);
            return -1;
        }
        if (ZUVOLVMPVParseLine(line.c_str(), pPV) != 0) {
            std::free(pPV);
            continue;
        }
        if (ZUVOLVMPVSBListPush(&pHead, pPV) != 0) {
            std::free(pPV);
            ZUVOLVMPVSBListFree(pHead);
            return -1;
        }
        ++count;
    }
    *ppList = pHead;
    return count;
}

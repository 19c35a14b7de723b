// The volume groups as the LVM tools report them, each with its PVs and LVs. A garbled line is skipped; a VG
// whose PVs cannot be listed fails the listing. Returns the number of VGs (the chain, newest first, stored
// when positive), 0 on models without RAID support (vgs is not run), -1 on failure (nothing stored).
#include <cerrno>
#include <cstdlib>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"
#include "zuvocore/err.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

// Fills the record from one line of the listing; false for a line that does not parse.
bool ParseLine(const std::string &line, LVM_VG_SB *pVG)
{
    std::vector<std::string> f = LvmFields(line, " |\t");
    if (f.size() < 5) {
        Log(LOG_ERR, "%s:%d Failed to get lv_name lv_uuid from '%s'", __FILE_NAME__, __LINE__, line.c_str());
        return false;
    }
    return LvmCopy(pVG->szName, f[0]) && LvmCopy(pVG->szUUID, f[1]) && LvmCopy(pVG->szPath, "/dev/" + f[0]) &&
           LvmSize(f[2], &pVG->size) && LvmSize(f[3], &pVG->freeSize) && LvmSize(f[4], &pVG->extentSize);
}

}  // namespace

extern "C" int ZUVOLVMVGSBEnum(LVM_VG_SB_LIST **ppList)
{
    if (ppList == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOLVMSupportRAIDCheck() != 1) {
        return 0;
    }
    std::string text;
    std::string output;
    if (LvmRun({"/sbin/vgs", "--noheading", "-o", "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size", "--separator",
                "|", "--unit", "b"},
               &text, LvmOut::Collect, &output) < 0) {
        Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, text.c_str());
        return -1;
    }
    LVM_VG_SB_LIST *pHead = nullptr;
    int count = 0;
    for (const std::string &line : LvmLines(output)) {
        LVM_VG_SB *pVG = ZUVOLVMVGSBAlloc();
        if (pVG == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to calloc for '%s', errno=%m", __FILE_NAME__, __LINE__, line.c_str());
            ZUVOLVMVGSBListFree(pHead);
            return -1;
        }
        if (!ParseLine(line, pVG)) {
            ZUVOLVMVGSBFree(pVG);
            continue;
        }
        if (ZUVOLVMVGSBEnumPV(pVG->szPath, &pVG->pPVList) != 0 || pVG->pPVList->nItem == 0 ||
            ZUVOLVMVGSBEnumLV(pVG->szPath, &pVG->pLVList) != 0) {
            std::string pvs = std::string("/sbin/vgs --noheading -o pv_name ") + pVG->szPath + " 2>/dev/null";
            Log(LOG_ERR, "%s:%d Failed to get pv by doing '%s'", __FILE_NAME__, __LINE__, pvs.c_str());
            ZUVOLVMVGSBFree(pVG);
            ZUVOLVMVGSBListFree(pHead);
            return -1;
        }
        auto *pNode = static_cast<LVM_VG_SB_LIST *>(std::calloc(1, sizeof(LVM_VG_SB_LIST)));
        if (pNode == nullptr) {
            // A VG that is not in the chain is not counted either.
            Log(LOG_DEBUG, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            ZUVOLVMVGSBFree(pVG);
            continue;
        }
        pNode->pVG = pVG;
        pNode->pNext = pHead;
        pHead = pNode;
        ++count;
    }
    if (count > 0) {
        *ppList = pHead;
    }
    return count;
}

// The LVs of a VG in the tool's order, from "vgs -o lv_name,lv_uuid,lv_size" in bytes. A VG without LVs is
// listed as one line of empty fields, which names no LV. Returns 0 with the chain appended to *ppChain, or -1
// (nothing appended) when vgs cannot be run, a line is garbled or memory runs out.
#include <cstdio>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

extern "C" int ZUVOLVMVGSBEnumLV(const char *szVGPath, LVM_LV_INFO **ppChain)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szVGPath == nullptr || ppChain == nullptr || !LvmNamesFit({szVGPath})) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string text;
    std::string output;
    if (LvmRun({"/sbin/vgs", "--noheading", szVGPath, "-o", "lv_name,lv_uuid,lv_size", "--units", "b", "--nosuffix",
                "--separator", "|"},
               &text, LvmOut::Collect, &output) < 0) {
        Log(LOG_ERR, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, text.c_str());
        return -1;
    }
    LVM_LV_INFO *pHead = nullptr;
    for (const std::string &line : LvmLines(output)) {
        std::vector<std::string> f = LvmFields(line, " |\t");
        if (f.empty()) {
            continue;
        }
        LVM_LV_INFO *pInfo = nullptr;
        unsigned long long size = 0;
        if (f.size() < 3 || !LvmSize(f[2], &size)) {
            Log(LOG_ERR, "%s:%d Failed to get lv_name lv_uuid from '%s'", __FILE_NAME__, __LINE__, line.c_str());
        } else if ((pInfo = ZUVOLVMLVInfoAlloc()) == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to alloc lv info for '%s'", __FILE_NAME__, __LINE__, line.c_str());
        } else if (!LvmCopy(pInfo->szName, f[0]) || !LvmCopy(pInfo->szUUID, f[1]) ||
                   !LvmCopy(pInfo->szPath, std::string(szVGPath) + "/" + f[0])) {
            Log(LOG_ERR, "%s:%d Failed to get lv_name lv_uuid from '%s'", __FILE_NAME__, __LINE__, line.c_str());
            std::free(pInfo);
            pInfo = nullptr;
        }
        if (pInfo == nullptr) {
            ZUVOLVMLVInfoFree(pHead);
            return -1;
        }
        pInfo->size = size;
        ZUVOLVMLVInfoPush(&pHead, pInfo);
    }
    LVM_LV_INFO **ppTail = ppChain;
    while (*ppTail != nullptr) {
        ppTail = &(*ppTail)->pNext;
    }
    *ppTail = pHead;
    return 0;
}

// The passes that remove PVs, and their VGs, picked from the pvs listing: for the whole appliance, and for
// the members of one deleted space.
#include <cstring>
#include <map>
#include <set>
#include <syslog.h>

#include "storage/lvm/lvm_internal.h"

namespace zuvo::storage::detail {

namespace {

struct PVList {
    LVM_PV_SB_LIST *p = nullptr;
    ~PVList() { ZUVOLVMPVSBListFree(p); }
};

}  // namespace

int LvmPVsRemove(const std::function<bool(const LVM_PV_SB &)> &pick, bool keepSharedVGs)
{
    // Each pass that goes on has removed at least one PV; the bound only guards against tools that report
    // removals they did not make.
    for (int pass = 0; pass < 256; ++pass) {
        PVList list;
        if (ZUVOLVMPVScan() != 0 || ZUVOLVMPVSBEnum(&list.p) < 0) {
            return -1;
        }
        // A VG is shared when fewer of its PVs are picked than it has, whether the others are listed or
        // missing: removing it, or one of its PVs, would break a volume group that lives on other devices too.
        std::map<std::string, int> picked;
        for (const LVM_PV_SB_LIST *p = list.p; p != nullptr; p = p->pNext) {
            if (p->pPV->szVGUUID[0] != '\0' && pick(*p->pPV)) {
                ++picked[p->pPV->szVGUUID];
            }
        }
        std::set<std::string> shared;
        for (const LVM_PV_SB_LIST *p = list.p; keepSharedVGs && p != nullptr; p = p->pNext) {
            auto it = picked.find(p->pPV->szVGUUID);
            if (it != picked.end() && it->second < p->pPV->pvCount) {
                shared.insert(it->first);
            }
        }
        int tried = 0;
        int removed = 0;
        for (const LVM_PV_SB_LIST *p = list.p; p != nullptr; p = p->pNext) {
            const LVM_PV_SB &pv = *p->pPV;
            if (!pick(pv)) {
                continue;
            }
            if (shared.count(pv.szVGUUID) != 0) {
                if (pass == 0) {
                    platform::Log(LOG_ERR, "%s:%d %s is left alone: its VG %s also has PVs on other devices",
                                  __FILE_NAME__, __LINE__, pv.szPVName, pv.szVGPath[0] != '\0' ? pv.szVGPath : pv.szVGUUID);
                }
                continue;
            }
            ++tried;
            if (std::strncmp(pv.szVGPath, "/dev/vg", 7) == 0) {
                ZUVOLVMRemove(pv.szVGPath, nullptr);
            }
            if (ZUVOLVMPVRemove(pv.szPVName) == 0) {
                ++removed;
            }
        }
        if (tried == 0) {
            return 0;
        }
        if (removed == 0) {
            platform::Log(LOG_ERR, "%s:%d Failed to remove %d PV", __FILE_NAME__, __LINE__, tried);
            return -1;
        }
    }
    return -1;
}

int LvmMemberPVsRemove(const std::vector<std::string> &members)
{
    std::set<std::string> devices(members.begin(), members.end());
    return LvmPVsRemove([&devices](const LVM_PV_SB &pv) { return devices.count(pv.szPVName) != 0; }, true);
}

}  // namespace zuvo::storage::detail

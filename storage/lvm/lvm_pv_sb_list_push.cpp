// Prepends a node for a PV record to a chain. Returns 0 or -1.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/lvm.h"

// The node points at the caller's record without copying it, so ZUVOLVMPVSBListFree later frees
// both; on -1 the record stays the caller's to free.
extern "C" int ZUVOLVMPVSBListPush(LVM_PV_SB_LIST **ppHead, LVM_PV_SB *pPV)
{
    if (ppHead == nullptr || pPV == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    auto *pNode = static_cast<LVM_PV_SB_LIST *>(std::calloc(1, sizeof(LVM_PV_SB_LIST)));
    if (pNode == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to calloc, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    pNode->pPV = pPV;
    // Must precede the head's update, or the old chain is lost.
    pNode->pNext = *ppHead;
    *ppHead = pNode;
    return 0;
}

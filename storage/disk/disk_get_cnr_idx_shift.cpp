// Where a disk sits: the index of its container and its place (shift) in it. Internal and external disks
// take the topology's slot and index; an expansion-unit disk is looked up in the device lists of the units
// that are powered, and takes the unit's container index and its 1-based place in the unit's list.
// A unit's container index is its unit number where the enumerated units' numbers are unique (they match the
// names users see); without the unit sequence file every unit is number 1, and then the unit's 1-based
// position in the list (host-name order) tells the units apart. Returns 0 or -1.
#include <cstdio>
#include <cstring>
#include <set>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"

using zuvo::platform::Log;

namespace {

bool UnitNumbersUnique(const EBOX_HOST_INFO *pList)
{
    std::set<unsigned> seen;
    for (const EBOX_HOST_INFO *p = pList; p != nullptr; p = p->pNext) {
        if (!seen.insert(p->unitNumber).second) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int ZUVODiskGetCnrIdxShift(const DISK_TOPOLOGY *pTopology, const char *szDisk, int *pCnrIdx, int *pShift)
{
    if (pTopology == nullptr || szDisk == nullptr || pCnrIdx == nullptr || pShift == nullptr) {
        Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pTopology->kind != ZUVO_DISK_KIND_EUNIT) {
        *pCnrIdx = pTopology->slot;
        *pShift = pTopology->index;
        return 0;
    }
    char szName[64] = "";
    if (ZUVODiskPartitionNumGet(zuvo::storage::detail::DiskWithoutDev(szDisk), szName, sizeof szName) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get device name", __FILE_NAME__, __LINE__);
        return -1;
    }
    char szDevPath[80];
    std::snprintf(szDevPath, sizeof szDevPath, "/dev/%s", szName);
    EBOX_HOST_INFO *pList = nullptr;
    if (ZUVOEBoxIsSupported() != 1 || ZUVOEBoxHostInfoEnum(&pList) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum ebox", __FILE_NAME__, __LINE__);
        ZUVOEBoxHostInfoListFree(pList);
        return -1;
    }
    bool byNumber = UnitNumbersUnique(pList);
    int position = 0;
    int rc = -1;
    for (EBOX_HOST_INFO *p = pList; p != nullptr && rc != 0; p = p->pNext) {
        ++position;
        if (ZUVOEBoxHostIsPowerOn(p) == 0 || p->pDeviceList == nullptr) {
            continue;
        }
        for (int i = 0; i < p->pDeviceList->nItem; ++i) {
            const char *dev = ZUVLCSzListGet(p->pDeviceList, i);
            if (dev != nullptr && std::strcmp(dev, szDevPath) == 0) {
                *pCnrIdx = byNumber ? static_cast<int>(p->unitNumber) : position;
                *pShift = i + 1;
                rc = 0;
                break;
            }
        }
    }
    ZUVOEBoxHostInfoListFree(pList);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Cant't find the location of %s", __FILE_NAME__, __LINE__, szDevPath);
    }
    return rc;
}

// What the data-partition plan files share: the fixed sizes of the layer arithmetic, the layer planner and
// the small helpers over disk lists.
#pragma once

#include <string>
#include <vector>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/plan.h"

namespace zuvo::storage::detail {

// A logical partition sits this many sectors behind the start of its slot (its table and alignment).
inline constexpr unsigned long long kPlanTableReserve = 16096;
// Layers are cut at whole cylinders, then at 32 sectors.
inline constexpr unsigned long long kPlanCylinder = 16065;
inline constexpr unsigned long long kPlanAlign = 32;
// A disk with this little room left takes no part in further layers.
inline constexpr unsigned long long kPlanLayerFloor = 0x1FFFFF;
// Logical partitions above this number are never made.
inline constexpr int kPlanLastLogical = 15;

// The size of a layer over s free sectors: whole cylinders, 32-aligned, less the table reserve; 0 when that
// leaves nothing.
inline unsigned long long PlanLayerSize(unsigned long long s)
{
    unsigned long long cut = (s - s % kPlanCylinder) / kPlanAlign * kPlanAlign;
    return cut > kPlanTableReserve ? cut - kPlanTableReserve : 0;
}

// The layer planner: appends the layers of logical partitions that the disks' free space allows to
// *pReq->ppPlan. 0 (possibly nothing appended) or -1 (nothing appended).
int SpaceKZRPlan(const KZR_PLAN_REQ *pReq);

// The partition-layout version of the system disks; 0 or -1.
int PlanSystemLayoutGet(int *pVersion);

// 1 when the disk, or one of its data partitions (3 and up), is a member of a running array: its data partitions carry a
// space and are never cleaned. With blSystemToo partitions 1 and 2 count too, for a disk that would be
// repartitioned whole.
bool PlanDiskCarriesArray(const char *szDisk, bool blSystemToo = false);

// The space's data partitions by slot (partition 3 in slot 0, logical partition N in slot N - 5), a slot
// without an array left zero; the number of arrays, or -1.
int PlanSpaceLayout(const SPACE_INFO *pSpace, std::vector<SPACE_PARTITION> &slots);

// The partition number and the disk of a member device ("/dev/sda5" gives 5 and "/dev/sda"); -1.
int PlanMemberSplit(const char *szMember, std::string &disk);

}  // namespace zuvo::storage::detail

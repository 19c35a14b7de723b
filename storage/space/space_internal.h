// What the space functions share: the fixed paths, the bounded copies into the records' fixed fields, the
// status rule of the listing and the steps of the listing that several files use.
#pragma once

#include <cstring>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space.h"

namespace zuvo::storage::detail {

inline constexpr const char kSpaceDir[] = "/tmp/space";
inline constexpr const char kSpaceMapFile[] = "/tmp/space/space_mapping.xml";

// Copies src into a fixed field of cb bytes, cut to fit and always terminated; an empty source empties it.
inline void SpaceFieldCopy(char *dst, size_t cb, std::string_view src)
{
    if (cb == 0) {
        return;
    }
    size_t n = src.size() < cb - 1 ? src.size() : cb - 1;
    if (n != 0) { // an empty view may carry no pointer at all
        std::memcpy(dst, src.data(), n);
    }
    dst[n] = '\0';
}
template <size_t N> inline void SpaceFieldCopy(char (&dst)[N], std::string_view src)
{
    SpaceFieldCopy(dst, N, src);
}
template <size_t N> inline void SpaceFieldCopy(char (&dst)[N], const char *src)
{
    SpaceFieldCopy(dst, N, src ? std::string_view(src) : std::string_view());
}

// The status rule: the block is copied whole except the status word, which replaces the target's only when
// the copied one is above 0.
inline void SpaceStatusCopy(SPACE_STATUS *pTo, const SPACE_STATUS *pFrom)
{
    int status = pFrom->status > 0 ? pFrom->status : pTo->status;
    *pTo = *pFrom;
    pTo->status = status;
}

inline bool SpaceTypeIsKnown(int type)
{
    return type == ZUVO_SPACE_TYPE_VOLUME || type == ZUVO_SPACE_TYPE_ISCSI || type == ZUVO_SPACE_TYPE_POOL ||
           type == ZUVO_SPACE_TYPE_SSD_CACHE || type == ZUVO_SPACE_TYPE_UNUSED;
}

// The space types that hold a reference of their own (everything but a pool).
inline bool SpaceTypeHoldsReference(int type)
{
    return type == ZUVO_SPACE_TYPE_VOLUME || type == ZUVO_SPACE_TYPE_ISCSI || type == ZUVO_SPACE_TYPE_SSD_CACHE ||
           type == ZUVO_SPACE_TYPE_UNUSED;
}

// A new holder of a shared volume group or array list. Both records count 0 when new and free at a count
// below 2, so the second holder must make it 2, not 1.
inline void SpaceHolderAdd(int *pCount)
{
    *pCount = (*pCount < 1 ? 1 : *pCount) + 1;
}

// The record of a volume group that an expansion takes offline (space_vg_offline_record.cpp): made, and on
// disk, before the group goes down (false when it could not be); whether one names the group; removed once
// the group is active again.
bool SpaceVGOfflineRecord(const LVM_VG_INFO *pVG);
bool SpaceVGOfflineRecorded(const LVM_VG_INFO *pVG);
void SpaceVGOfflineRecordRemove(const LVM_VG_INFO *pVG);
// The map rewritten as ZUVOSpaceMapFileDump does, keeping in the space at szSpacePath every array the
// current map records for it that runs nowhere: the failure road of a change that may have stopped one.
int SpaceMapFileDumpKeepingStopped(const char *szSpacePath);

// Whether an array with the UUID runs at any path (true also when the arrays cannot be listed).
bool SpaceUUIDRuns(const char *szUUID);
// Puts back what a change of the space cut short left (space_cut_short_restore.cpp): every array the map records
// for the space that runs nowhere is assembled again at its path from the partitions carrying its UUID, the
// space's group is activated when an expansion's offline record names it, and *pSpace is read again when an
// array came back. Returns how many arrays were assembled, or -1 when a recorded array cannot be brought back, the group cannot be activated or the new listing cannot be read.
int SpaceCutShortRestore(SPACE_INFO *pSpace);

// Steps of the listing (space_info_derive.cpp and its neighbours).
// A record derived from the map record pMap (shallow: the copy only); NULL when it cannot be allocated.
SPACE_INFO *SpaceInfoDerive(const SPACE_INFO *pMap, bool blShallow);
// 1 when a and b name the same space (by path for pools, caches and unused disks, else by reference).
int SpaceInfoIsSame(const SPACE_INFO *a, const SPACE_INFO *b);
// The listed arrays read again, each with the listed UUID; NULL when none could be read.
RAID_INFO_LIST *SpaceRAIDListRefresh(const RAID_INFO_LIST *pList);
// The list that SpaceRAIDListRefresh would give for a list it has just read, made from the records already
// read; NULL when none could be copied.
RAID_INFO_LIST *SpaceRAIDListCopy(const RAID_INFO_LIST *pList);
// A copy of the volume group with the LV sizes read again (or, for a group copied in this listing already,
// taken as they are); NULL.
LVM_VG_INFO *SpaceVGInfoCopy(const LVM_VG_INFO *pVG, bool blReadSizes = true);

}  // namespace zuvo::storage::detail

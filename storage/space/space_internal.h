// What the space functions share: the fixed paths, the bounded copies into the records' fixed fields, the
// status rule of the listing and the steps of the listing that several files use.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_block.h"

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
// The record of the new disks an expansion of the space takes (space_expand_record.cpp): made, and on disk,
// before the preparation changes a disk (false when it could not be); whether it names the whole disk szDisk;
// removed once the expansion rewrote the map or the space is deleted (false when it could not be).
bool SpaceExpandRecord(const SPACE_INFO *pSpace, const ZUVLSZLIST *pDisks);
bool SpaceExpandRecorded(const SPACE_INFO *pSpace, const char *szDisk);
bool SpaceExpandRecordRemove(const SPACE_INFO *pSpace);
// ZUVOSpaceDiskIsInUse for an expansion of pSpace (NULL: of none): a disk in pSpace (or a space on its pool)
// counts only when the space's expansion record does not name it; a disk of another space always counts.
int SpaceDiskInUseBeside(const ZUVLSZLIST *pDisks, const SPACE_INFO *pSpace);
// The map rewritten as ZUVOSpaceMapFileDump does, keeping in the space at szSpacePath every array the
// current map records for it that runs nowhere: the failure road of a change that may have stopped one.
int SpaceMapFileDumpKeepingStopped(const char *szSpacePath);

// Whether an array with the UUID runs at any path (true also when the arrays cannot be listed).
bool SpaceUUIDRuns(const char *szUUID);

// Whether the space's list of arrays holds one at szPath.
inline bool SpaceListsRAIDAt(const SPACE_INFO *pSpace, const char *szPath)
{
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && std::strcmp(n->pInfo->szPath, szPath) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the super blocks of disks name the space of a map record (space_recorded_array_own.cpp), each disk's
// block read once for as long as the object lives.
class SpaceBlockNames {
public:
    explicit SpaceBlockNames(const SPACE_INFO *pMap) : pMap_(pMap) {}
    SpaceBlockNames(const SpaceBlockNames &) = delete;
    SpaceBlockNames &operator=(const SpaceBlockNames &) = delete;
    ~SpaceBlockNames();
    // True when the whole disk szDisk carries a block of the space: its group's UUID for a space with a group,
    // else the recorded UUID of one of its arrays.
    bool Names(const char *szDisk, const char *szRecordedUUID);

private:
    const SPACE_INFO *pMap_;
    std::map<std::string, ZUVO_BLOCK *> blocks_;
};
enum class SpaceArrayOwner { kOwn, kOther, kUnknown };
// Whose the array pLive is that runs at the path of pRecorded, an array the map records for the space of
// names: the space's (kOwn) when it carries the recorded UUID, or when each of its members lies on a disk whose
// block names the space or on one of pNewDisks (whole disks; NULL: none), one at least on the space's;
// kOther when its UUID is another; kUnknown when that UUID cannot be read.
SpaceArrayOwner SpaceRecordedArrayOwner(SpaceBlockNames &names, const RAID_INFO *pRecorded, const RAID_INFO *pLive,
                                        const ZUVLSZLIST *pNewDisks);
// Puts back what a change of the space cut short left (space_cut_short_restore.cpp): every array the map records
// for the space that runs nowhere is assembled again at its path from the partitions carrying its UUID, the
// space's group is activated when an expansion's offline record names it, and *pSpace is read again when an
// array came back. An array that runs at a recorded path is taken only when it is the space's own by
// SpaceRecordedArrayOwner, pNewDisks being the disks of the change under way; one the blocks do not name yet
// (a migration cut short before it renewed them) is named in them first. Returns how many arrays were assembled
// or named, or -1 when a recorded array cannot be brought back, another array runs at its path, the group
// cannot be activated or the new listing cannot be read.
int SpaceCutShortRestore(SPACE_INFO *pSpace, const ZUVLSZLIST *pNewDisks);

// Steps of the listing (space_info_derive.cpp and its neighbours).
// A record derived from the map record pMap (shallow: the copy only); NULL when it cannot be allocated.
SPACE_INFO *SpaceInfoDerive(const SPACE_INFO *pMap, bool blShallow);
// 1 when a and b name the same space (by path for pools, caches and unused disks, else by reference).
int SpaceInfoIsSame(const SPACE_INFO *a, const SPACE_INFO *b);
// The arrays of the map record pMap read again, each with the recorded UUID; arrays that cannot be read, and
// those that SpaceRecordedArrayOwner finds another's, are left out. NULL when none is left.
RAID_INFO_LIST *SpaceRAIDListRefresh(const SPACE_INFO *pMap);
// The list that SpaceRAIDListRefresh would give for a list it has just read, made from the records already
// read; NULL when none could be copied.
RAID_INFO_LIST *SpaceRAIDListCopy(const RAID_INFO_LIST *pList);
// A copy of the volume group with the LV sizes read again (or, for a group copied in this listing already,
// taken as they are); NULL.
LVM_VG_INFO *SpaceVGInfoCopy(const LVM_VG_INFO *pVG, bool blReadSizes = true);

}  // namespace zuvo::storage::detail

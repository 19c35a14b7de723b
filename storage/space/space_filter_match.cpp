// Whether a space passes a filter: 1 when every criterion that is set holds, else 0 (also for a NULL
// argument). The tests run in the order type mask, RAID path, reference, space path, pool path, VG UUID,
// member device, activity, VG path.
#include <cstring>

#include "storage/space/space_internal.h"
#include "zuvostorage/disk.h"

namespace {

// Exact, case-sensitive comparison. Neither string may be NULL, so the optional filter strings are
// tested before they are passed here.
bool Same(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

bool HasArray(const SPACE_INFO *p, const char *szPath)
{
    for (const RAID_INFO_LIST *n = p->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && Same(n->pInfo->szPath, szPath)) {
            return true;
        }
    }
    return false;
}

// The record's RAID layout picks the test: array layouts search the members of the arrays, a
// single disk is compared by its own path.
bool HasMember(const SPACE_INFO *p, const char *szDev)
{
    switch (p->raidLayout) {
    case ZUVO_SPACE_LAYOUT_KZR:
    case ZUVO_SPACE_LAYOUT_RAID:
    case ZUVO_SPACE_LAYOUT_EBOX_OLD:
    case ZUVO_SPACE_LAYOUT_EBOX_MIXED:
    case ZUVO_SPACE_LAYOUT_RAID_GROUP: {
        RAID_LIST_FILTER f{};
        f.szPath = szDev;
        f.mode = ZUVO_RAID_FILTER_DISK;
        return p->pRAIDList != nullptr &&
               ZUVORAIDListSearch(const_cast<RAID_INFO_LIST *>(p->pRAIDList), &f, nullptr) == 1;
    }
    case ZUVO_SPACE_LAYOUT_SINGLE: {
        char a[128];
        char b[128];
        // Partition numbers are stripped from both paths first, so that two partitions of one disk
        // compare equal. A path that cannot be stripped is no match.
        return ZUVODiskPartitionNumRemove(p->szPath, a, sizeof a) == 0 &&
               ZUVODiskPartitionNumRemove(szDev, b, sizeof b) == 0 && Same(a, b);
    }
    // A layout not named above is not judged by its members, so this criterion lets it through.
    default:
        return true;
    }
}

}  // namespace

extern "C" int ZUVOSpaceFilterMatch(const SPACE_FILTER *pFilter, const SPACE_INFO *pInfo)
{
    if (pFilter == nullptr || pInfo == nullptr) {
        return 0;
    }
    const SPACE_FILTER &f = *pFilter;
    const SPACE_INFO &s = *pInfo;
    // One shared bit is enough: mask 6 takes types 2 and 4 and rejects type 1.
    if (f.pTypeMask != nullptr && (*f.pTypeMask & s.type) == 0) {
        return 0;
    }
    if (f.szRAIDPath != nullptr && !HasArray(&s, f.szRAIDPath)) {
        return 0;
    }
    if (f.szReference != nullptr &&
        (!zuvo::storage::detail::SpaceTypeHoldsReference(s.type) || !Same(s.szReference, f.szReference))) {
        return 0;
    }
    if (f.szSpacePath != nullptr && !Same(s.szPath, f.szSpacePath)) {
        return 0;
    }
    // A record whose own path is its pool path is the pool itself. It is rejected even when that
    // path is the one asked for, so this criterion yields the spaces in the pool without the pool.
    if (f.szPoolPath != nullptr && (Same(s.szPath, s.szPoolPath) || !Same(s.szPoolPath, f.szPoolPath))) {
        return 0;
    }
    if (f.szVGUUID != nullptr && (s.pVG == nullptr || !Same(s.pVG->szUUID, f.szVGUUID))) {
        return 0;
    }
    if (f.szMemberDev != nullptr && !HasMember(&s, f.szMemberDev)) {
        return 0;
    }
    if (f.pActivity != nullptr && s.status.activity != *f.pActivity) {
        return 0;
    }
    if (f.szVGPath != nullptr && (s.pVG == nullptr || !Same(s.pVG->szVGPath, f.szVGPath))) {
        return 0;
    }
    return 1;
}

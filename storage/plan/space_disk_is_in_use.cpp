// Whether a disk of the list belongs to a volume, iSCSI or pool space. Returns 1, 0 (also for no list), -1.
#include "storage/plan/plan_internal.h"

namespace zuvo::storage::detail {

int SpaceDiskInUseBeside(const ZUVLSZLIST *pDisks, const SPACE_INFO *pSpace)
{
    using zuvo::platform::Log;
    if (pDisks == nullptr) {
        return 0;
    }
    SPACE_INFO *spaces = nullptr;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_VOLUME | ZUVO_SPACE_TYPE_ISCSI | ZUVO_SPACE_TYPE_POOL, &spaces) < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum spaces'", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The spaces on a pool are the pool's: one pool path, whichever record of it was given.
    const char *own = pSpace == nullptr ? nullptr : pSpace->szPoolPath[0] != '\0' ? pSpace->szPoolPath : pSpace->szPath;
    int used = 0;
    for (int i = 0; i < pDisks->nItem && used == 0; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        SPACE_FILTER f{};
        f.szMemberDev = disk;
        for (const SPACE_INFO *s = spaces; s != nullptr && used == 0; s = s->pNext) {
            if (ZUVOSpaceFilterMatch(&f, s) != 1) {
                continue;
            }
            bool same = own != nullptr && (std::strcmp(s->szPoolPath, own) == 0 || std::strcmp(s->szPath, own) == 0);
            used = same && SpaceExpandRecorded(pSpace, disk) ? 0 : 1;
        }
    }
    ZUVOSpaceInfoListFree(spaces);
    return used;
}

} // namespace zuvo::storage::detail

extern "C" int ZUVOSpaceDiskIsInUse(const ZUVLSZLIST *pDisks)
{
    return zuvo::storage::detail::SpaceDiskInUseBeside(pDisks, nullptr);
}

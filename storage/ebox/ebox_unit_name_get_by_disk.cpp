// The name of the expansion unit that holds a disk (model and unit number, "KB396-2") and the disk's
// 0-based place in the unit. Returns the place, or -1 when no unit holds the disk (szName untouched).
#include <cstdio>
#include <cstring>

#include "storage/ebox/ebox_internal_models.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitNameGetByDisk(const char *szDisk, char *szName, int cbName)
{
    if (szDisk == nullptr || szName == nullptr || cbName <= 0 || !ZUVOEBoxIsSupported()) {
        return -1;
    }
    EBOX_HOST_INFO *list = nullptr;
    ZUVOEBoxHostInfoEnum(&list);
    int index = -1;
    for (EBOX_HOST_INFO *unit = list; unit != nullptr; unit = unit->pNext) {
        int i = unit->pDeviceList ? ZUVLCSzListFind(unit->pDeviceList, szDisk) : -1;
        if (i < 0) {
            continue;
        }
        const char *model = unit->handle.ops.UniqueGet ? unit->handle.ops.UniqueGet(&unit->handle) : "Unknown";
        char name[32];
        std::snprintf(name, sizeof(name), "%s-%u", model, unit->unitNumber);
        size_t maker = std::strlen(zuvo::storage::detail::kEBoxMaker);
        const char *shown = std::strncmp(name, zuvo::storage::detail::kEBoxMaker, maker) == 0 ? name + maker : name;
        std::snprintf(szName, cbName, "%s", shown);
        index = i;
        break;
    }
    ZUVOEBoxHostInfoListFree(list);
    return index;
}

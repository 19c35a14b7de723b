// Lists the expansion units of the appliance from its SCSI hosts into *ppList (NULL on entry).
// Returns the number of units; 0 when none could be merged (the raw host list is then left in *ppList for
// the caller to free); -1 for a NULL argument or an unreadable host directory.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxHostInfoEnum(EBOX_HOST_INFO **ppList)
{
    if (ppList == nullptr || *ppList != nullptr) {
        return -1;
    }
    struct dirent **entries = nullptr;
    int n = scandir(zuvo::storage::detail::kScsiHostDir, &entries, nullptr, alphasort);
    if (n < 0) {
        return -1;
    }
    EBOX_HOST_INFO *raw = nullptr;
    EBOX_HOST_INFO **tail = &raw;
    for (int i = 0; i < n; ++i) {
        char name[256];
        std::snprintf(name, sizeof(name), "%s", entries[i]->d_name);
        std::free(entries[i]);
        if (fnmatch("host*", name, 0) != 0) {
            continue;
        }
        auto *rec = static_cast<EBOX_HOST_INFO *>(std::calloc(1, sizeof(EBOX_HOST_INFO)));
        if (rec == nullptr) {
            continue;
        }
        if (ZUVOEBoxHostInfoFill(name, rec) != 1) {
            ZUVOEBoxHostInfoListFree(rec);
            continue;
        }
        *tail = rec;
        tail = &rec->pNext;
    }
    std::free(entries);
    EBOX_HOST_INFO *units = ZUVOEBoxHostInfoMerge(raw);
    if (units == nullptr) {
        *ppList = raw;
        return 0;
    }
    ZUVOEBoxHostInfoListFree(raw);
    *ppList = units;
    int count = 0;
    for (EBOX_HOST_INFO *u = units; u != nullptr; u = u->pNext) {
        ++count;
    }
    return count;
}

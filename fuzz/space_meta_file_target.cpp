// The space meta status file: the whole listing, the filtered look-ups, and the list written back.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/space_meta.h"

int zuvo::fuzz::SpaceMetaFile(const uint8_t *data, size_t size)
{
    WriteInput("/tmp/space/space_meta.status", data, size);
    SPACE_META *list = nullptr;
    ZUVOSpaceMetaEnum(nullptr, &list);
    SPACE_META_FILTER filter = {nullptr, "/dev/md3", "my data"};
    SPACE_META *found = nullptr;
    ZUVOSpaceMetaSearch(&filter, list, &found);
    SPACE_META *filtered = nullptr;
    ZUVOSpaceMetaEnum(&filter, &filtered);
    ZUVOSpaceMetaListFree(filtered);
    SPACE_META *one = nullptr;
    if (ZUVOSpaceMetaGet("/volume1", &one) == 0) {
        ZUVOSpaceMetaListFree(one);
    }
    ZUVOSpaceMetaDump2File(list);
    ZUVOSpaceMetaListFree(list);
    return 0;
}

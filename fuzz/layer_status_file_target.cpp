// The virtual-space layer status file: the look-ups by device, by space path and by UUID, the devices of a
// space, and the whole input taken as one layer string.
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/vspace.h"

int zuvo::fuzz::LayerStatusFile(const uint8_t *data, size_t size)
{
    WriteInput("/tmp/vspace_layer.status", data, size);
    char buf[128];
    ZUVOVirtualSpaceLayerSpacePathGet("/dev/drbd0", buf, sizeof buf);
    for (VSPACE_LAYER_KEY key : {VSPACE_LAYER_KEY{nullptr, "/dev/md2"}, VSPACE_LAYER_KEY{"uuid-md2", nullptr}}) {
        ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
        VSPACE_LAYER_ENTRY *list = nullptr;
        ZUVOVirtualSpaceLayerGet("/tmp/vspace_layer.status", &key, &set, &list);
        ZUVOVirtualSpaceLayerEntryListFree(list);
        ZUVLCSzHashFree(set);
    }
    SPACE_INFO space{};
    std::strcpy(space.szPath, "/dev/md2");
    ZUVOVirtualSpaceInfoCheck(&space);
    ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
    VSPACE_LAYER_ENTRY *list = nullptr;
    ZUVOVirtualSpaceLayerEntryParse(Text(data, size).c_str(), &set, &list);
    ZUVOVirtualSpaceLayerEntryListFree(list);
    ZUVLCSzHashFree(set);
    return 0;
}

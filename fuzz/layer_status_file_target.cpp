// The virtual-space layer status file: the look-ups by device, by space path, by UUID and by reference, the
// devices of a space, and the whole input taken as one layer string, which the writer must give back as
// the same layers.
#include <cstdlib>
#include <cstring>
#include <string>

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
    for (VSPACE_LAYER_PATH_KEY key : {VSPACE_LAYER_PATH_KEY{"/volume1", nullptr}, VSPACE_LAYER_PATH_KEY{nullptr, "/dev/md2"}}) {
        for (int type : {1, 2, 4}) {
            ZUVOVirtualSpaceLayerPathGet(type, &key, buf, sizeof buf);
        }
    }
    if (char *text = ZUVOVirtualSpaceLayerEntryToStr(set)) {
        ZUVLSZHASH *back = ZUVLCSzHashAlloc(1024);
        ZUVOVirtualSpaceLayerEntryParse(text, &back, nullptr);
        for (const char *name : {"SPACE", "HA", "SNAPSHOT_ORG", "FCACHE", "REFERENCE"}) {
            const char *a = ZUVLCSzHashGetValue(set, name);
            const char *b = ZUVLCSzHashGetValue(back, name);
            if (std::string(a != nullptr ? a : "") != std::string(b != nullptr ? b : "")) {
                std::abort();  // the writer gave a string that reads back as other layers
            }
        }
        ZUVLCSzHashFree(back);
        std::free(text);
    }
    ZUVLCSzHashFree(set);
    return 0;
}

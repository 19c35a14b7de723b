// A packed string-list image as it is read back from a cache database record.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "zuvocore/bdb.h"
#include "zuvocore/szlist.h"

int zuvo::fuzz::ListDbImage(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    // A copy of exactly the record's bytes, aligned as a database hands out a record.
    void *image = std::malloc(size > 0 ? size : 1);
    std::memcpy(image, data, size);
    ZUVLSZLIST *list = ZUVLCListDBUnpack(image, static_cast<int>(size));
    std::free(image);
    if (list != nullptr) {
        // Whatever was accepted must be a list the functions can use.
        for (int i = 0; i < list->nItem; ++i) {
            if (std::strlen(ZUVLCSzListGet(list, i)) >= size) {
                __builtin_trap(); // a string of the image is shorter than the image
            }
        }
        ZUVLCSzListPush(&list, "one more");
        ZUVLCSzListSort(list, 0);
        ZUVLCSzListFree(list);
    }
    return 0;
}

// A pool meta store as read from a pool's reserved volume: the lookups by key and by value, the listing, and
// the changes (set, add, delete) on what the input holds.
#include <fcntl.h>

#include "fuzz/fuzz_target.h"
#include "zuvocore/szhash.h"
#include "zuvostorage/pool.h"

int zuvo::fuzz::PoolMetaStore(const uint8_t *data, size_t size)
{
    std::string vg = std::string(kWorkDir) + "/vg";
    WriteInput(vg + "/" + ZUVO_POOL_META_LV_NAME, data, size);
    char buf[1024];
    POOL_META_QUERY byKey{const_cast<char *>("iscsi_0"), nullptr};
    ZUVOSpacePoolMetaGet(vg.c_str(), &byKey, buf, sizeof buf);
    POOL_META_QUERY byValue{nullptr, const_cast<char *>("iqn.t0")};
    ZUVOSpacePoolMetaGet(vg.c_str(), &byValue, buf, sizeof buf);
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(0);
    ZUVOSpacePoolMetaEnum(vg.c_str(), &hash);
    ZUVLCSzHashFree(hash);
    POOL_LV_NAME_PARSE parse{nullptr, "iscsi_1", vg.c_str()};
    int kind = 0;
    ZUVOSpacePoolLVNameParse(&parse, buf, sizeof buf, &kind);
    for (int op = 0; op < 3; ++op) {
        POOL_META_HANDLE handle{};
        POOL_META_OPS ops{};
        if (ZUVOSpacePoolMetaOpen(vg.c_str(), O_RDWR, &handle, &ops) != 0) {
            break;
        }
        if (op == 0) {
            ops.Set(&handle, "iscsi_0", "iqn.changed");
        } else if (op == 1) {
            ops.Add(&handle, "volume_1_cache_mode", "1");
        } else {
            ops.Delete(&handle, "iscsi_0");
        }
        ZUVOSpacePoolMetaClose(&handle);
    }
    ZUVOSpacePoolMetaDelete(vg.c_str(), "volume_1_cache_mode");
    return 0;
}

// A key=value file ("/etc/zuvoinfo.conf", an update's "VERSION"): every reader, then a rewrite of a key and
// its removal, which read the whole file before they write it.
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

int zuvo::fuzz::KeyValueFile(const uint8_t *data, size_t size)
{
    std::string file = std::string(kWorkDir) + "/conf";
    WriteInput(file, data, size);
    const char *path = file.c_str();
    char value[64];
    for (int flags : {0, 1}) {
        ZUVLCFileGetKeyValue(path, "unique", value, sizeof value, flags);
        ZUVLCFileGetKeyValue(path, "buildnumber", nullptr, 0, flags);
    }
    ZUVLCFileCheckKeyValue(path, "supportraid", "yes", 0);

    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(0);
    ZUVLCFileGetPair(path, &hash);
    ZUVLSZLIST *keys = ZUVLCSzListAlloc(0);
    ZUVLCSzListPush(&keys, "unique");
    ZUVLCSzListPush(&keys, "a");
    ZUVLCFileGetKeys(path, keys, &hash, "=");
    ZUVLCFileGetKeys(path, nullptr, &hash, ":");
    ZUVLCSzListFree(keys);
    ZUVLCSzHashFree(hash);

    ZUVLCFileSetKeyValue(path, "unique", "zuvo_model", nullptr);
    ZUVLCFileSetKeyValue(path, "new", "1", "%s = \"%s\"\n");
    ZUVLCFileRemoveKey(path, "a");
    return 0;
}

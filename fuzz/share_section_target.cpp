// smb.conf as the share cache reads it: every section of the file through the share-section reader, with
// small user and group caches for its lists.
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/smbconf.h"

int zuvo::fuzz::ShareSection(const uint8_t *data, size_t size)
{
    static const char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\nalice:x:1026:100::/home/alice:/bin/sh\n";
    static const char kGroup[] = "users:x:100:alice\nadmins:x:101:alice\n";
    WriteInput("/etc/passwd", reinterpret_cast<const uint8_t *>(kPasswd), sizeof kPasswd - 1);
    WriteInput("/etc/group", reinterpret_cast<const uint8_t *>(kGroup), sizeof kGroup - 1);
    const std::string file = std::string(kWorkDir) + "/smb.conf";
    WriteInput(file, data, size);
    ZUVLSZLIST *names = ZUVLCSzListAlloc(0);
    const int count = ZUVLCFileEnumSection(file.c_str(), &names);
    for (int i = 0; i < count && i < 8; ++i) {
        ZUVLSZHASH *hash = ZUVLCSzHashAlloc(0);
        if (ZUVLCFileGetSection(file.c_str(), ZUVLCSzListGet(names, i), &hash) > 0) {
            ZUVOShareFree(ShareAllocFromConf(ZUVLCSzListGet(names, i), hash));
        }
        ZUVLCSzHashFree(hash);
    }
    ZUVLCSzListFree(names);
    return 0;
}

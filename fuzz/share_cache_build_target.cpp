// smb.conf as the share cache is built from it line by line, then listed and written back: every section
// through the header and pair splitting, the share-section reader and the record store.
#include "fuzz/fuzz_target.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

int zuvo::fuzz::ShareCacheBuild(const uint8_t *data, size_t size)
{
    static const char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\nalice:x:1026:100::/home/alice:/bin/sh\n";
    static const char kGroup[] = "users:x:100:alice\nadmins:x:101:alice\n";
    WriteInput("/etc/passwd", reinterpret_cast<const uint8_t *>(kPasswd), sizeof kPasswd - 1);
    WriteInput("/etc/group", reinterpret_cast<const uint8_t *>(kGroup), sizeof kGroup - 1);
    WriteInput(ZUVO_SMB_CONF_PATH, data, size);
    if (ZUVOShareDBRebuild() != 0) {
        return 0;
    }
    ZUVLSZLIST *names = ZUVLCSzListAlloc(0);
    ZUVOShareEnum(&names, ZUVO_SHARE_ENUM_ALL);
    ZUVLCSzListFree(names);
    if (ZUVOSHAREDB *db = ZUVOShareDBOpenDefault()) {
        ZUVOShareDBDump(db);
        ZUVOShareDBClose(db);
    }
    return 0;
}

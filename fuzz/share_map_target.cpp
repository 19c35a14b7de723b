// The share map as a hand-edited or damaged file: every section looked up, following "guid" keys and
// building records from the remembered settings.
#include "fuzz/fuzz_target.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"

int zuvo::fuzz::ShareMap(const uint8_t *data, size_t size)
{
    static const char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\nalice:x:1026:100::/home/alice:/bin/sh\n";
    static const char kGroup[] = "users:x:100:alice\n";
    static const char kSmbConf[] = "[global]\n\tsecurity=user\n[music]\n\tpath=/volume1/music\n";
    WriteInput("/etc/passwd", reinterpret_cast<const uint8_t *>(kPasswd), sizeof kPasswd - 1);
    WriteInput("/etc/group", reinterpret_cast<const uint8_t *>(kGroup), sizeof kGroup - 1);
    WriteInput(ZUVO_SMB_CONF_PATH, reinterpret_cast<const uint8_t *>(kSmbConf), sizeof kSmbConf - 1);
    WriteInput(ZUVO_SHARE_MAP_PATH, data, size);
    ZUVLSZLIST *keys = ZUVLCSzListAlloc(0);
    const int count = ZUVLCFileEnumSection(ZUVO_SHARE_MAP_PATH, &keys);
    for (int i = 0; i < count && i < 8; ++i) {
        ZUVOSHARE *share = nullptr;
        ZUVOShareMapGet(ZUVLCSzListGet(keys, i), &share);
        ZUVOShareFree(share);
    }
    ZUVLCSzListFree(keys);
    return 0;
}

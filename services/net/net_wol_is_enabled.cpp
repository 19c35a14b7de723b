// 1 when the model supports wake-on-LAN and the interface's options do not switch it off ("d"), else 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

using namespace zuvo::services::net;

int ZUVLNetWOLIsEnabled(const char *szIf)
{
    if (szIf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (ZUVLCFileCheckKeyValue(kDefaultsFile, "support_wol", "yes", 0) != 1) {
        return 0;
    }
    // The key's presence matters apart from its value: an empty value means wake-on-LAN is on.
    char key[32];
    std::snprintf(key, sizeof key, "%s%s", szIf, "_wol_options");
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(0);
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(512);
    bool found = false;
    bool off = false;
    if (pKeys != nullptr && pHash != nullptr && ZUVLCSzListPush(&pKeys, key) >= 0 &&
        ZUVLCFileGetKeys(kInfoFile, pKeys, &pHash, "=") > 0) {
        const char *value = ZUVLCSzHashGetValue(pHash, key);
        found = value != nullptr;
        off = found && std::strcmp(value, "d") == 0;
    }
    ZUVLCSzListFree(pKeys);
    ZUVLCSzHashFree(pHash);
    return found && !off ? 1 : 0;
}

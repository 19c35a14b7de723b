// Removes repeated names (compared exactly) from a comma-separated list, in place; empty items go too. The
// names come back in the order the core's string hash enumerates them. Returns 0 for an empty list, 1
// after rewriting a non-empty one, -1 for NULL (0x0D00) or when the hash cannot be made (0x0200).
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/smbconf.h"

int RemoveSameUsers(char *szUserList)
{
    if (szUserList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d szUserList is NULL!!\n", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szUserList[0] == '\0') {
        return 0;
    }
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    if (hash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    const std::string text(szUserList);
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = text.substr(start, comma - start);
        if (!item.empty() && ZUVLCSzHashSetValue(&hash, item.c_str(), "") < 0) {
            ZUVLCSzHashFree(hash);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        start = comma + 1;
    }
    ZUVLSZLIST *keys = ZUVLCSzListAlloc(1024);
    if (keys == nullptr || ZUVLCSzHashEnumKey(hash, &keys) < 0) {
        ZUVLCSzListFree(keys);
        ZUVLCSzHashFree(hash);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string joined;
    for (int i = 0; i < keys->nItem; ++i) {
        joined += (i == 0 ? "" : ",");
        joined += ZUVLCSzListGet(keys, i);
    }
    ZUVLCSzListFree(keys);
    ZUVLCSzHashFree(hash);
    // Never longer than the list it came from: it fits in place.
    std::memcpy(szUserList, joined.c_str(), joined.size() + 1);
    return 1;
}

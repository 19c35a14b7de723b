// The number an external disk is shown under, by its GUID: the key of the number map of its port kind whose
// value is the GUID. Keys that are not whole numbers are passed over. Returns 0 with the number, -1 with
// *pNumber -1 (0x0200 when memory ran out).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"

namespace {

bool NumberOf(std::string_view key, int *pNumber)
{
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), *pNumber);
    return ec == std::errc() && end == key.data() + key.size();
}

}  // namespace

extern "C" int ZUVODiskGuidGetPostfixNumber(const char *szGuid, int *pNumber, int portType)
{
    if (szGuid == nullptr || pNumber == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pNumber = -1;
    const char *map = nullptr;
    if (portType == DISK_PORT_TYPE_ESATA) {
        map = "/usr/zuvo/etc/esatano_guid.map";
    } else if (portType == DISK_PORT_TYPE_USB) {
        map = "/usr/zuvo/etc/usbno_guid.map";
    } else {
        zuvo::platform::Log(LOG_ERR, "%s:%d DISK_PORT_TYPE unsupported %d", __FILE_NAME__, __LINE__, portType);
        return -1;
    }
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(512);
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(512);
    int rc = -1;
    if (pHash == nullptr || pKeys == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    } else if (ZUVLCFileGetPair(map, &pHash) >= 0) {
        int n = ZUVLCSzHashEnumKey(pHash, &pKeys);
        if (n < 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        }
        for (int i = 0; i < n && rc != 0; ++i) {
            const char *key = ZUVLCSzListGet(pKeys, i);
            const char *value = key != nullptr ? ZUVLCSzHashGetValue(pHash, key) : nullptr;
            int number = -1;
            if (value != nullptr && std::strcmp(value, szGuid) == 0 && NumberOf(key, &number)) {
                *pNumber = number;
                rc = 0;
            }
        }
    }
    ZUVLCSzListFree(pKeys);
    ZUVLCSzHashFree(pHash);
    return rc;
}

// The raw value of an attribute entry, printed into szOut (21 characters): for the temperatures only the
// first raw byte, else the six raw bytes as one little-endian number. Returns the value, -1 for NULL.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/smart.h"

extern "C" long long SmartAttribRawValueParse(char *szOut, const void *entry)
{
    if (szOut == nullptr || entry == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid input !", __FILE_NAME__, __LINE__);
        return -1;
    }
    const auto *e = static_cast<const unsigned char *>(entry);
    const unsigned char *raw = e + 5;
    if (e[0] == 190 || e[0] == 194) {
        std::snprintf(szOut, 21, "%d", raw[0]);
        return raw[0];
    }
    long long value = 0;
    for (int i = 5; i >= 0; --i) {
        value = value << 8 | raw[i];
    }
    std::snprintf(szOut, 21, "%lld", value);
    return value;
}

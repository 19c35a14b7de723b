// The value of an attribute entry assembled from its bytes in the order that the display format names,
// then narrowed by attribute id, printed into szOut (21 characters). Returns the value, -1 for NULL.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/smart.h"

namespace {

// Byte orders read from the most significant byte down: digits are raw bytes, r the reserved byte, v the
// current and w the worst value.
const char *ByteOrderOf(const char *szFormat)
{
    if (std::strcmp(szFormat, "msec24hour32") == 0) {
        return "r543210";
    }
    if (std::strcmp(szFormat, "raw64") == 0 || std::strcmp(szFormat, "hex64") == 0) {
        return "543210wv";
    }
    return "543210";
}

unsigned char EntryByte(const unsigned char *entry, char c)
{
    switch (c) {
    case 'r':
        return entry[11];
    case 'v':
        return entry[3];
    case 'w':
        return entry[4];
    default:
        break;
    }
    if (c >= '0' && c <= '5') {
        return entry[5 + (c - '0')];
    }
    return 0;
}

} // namespace

extern "C" long long SmartAttribRawValueFormatParse(char *szOut, const void *entry, const char *szFormat)
{
    if (szOut == nullptr || entry == nullptr || szFormat == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid input !", __FILE_NAME__, __LINE__);
        return -1;
    }
    const auto *e = static_cast<const unsigned char *>(entry);
    // Eight bytes fill all 64 bits, so the value is built unsigned and only then read as the signed result.
    unsigned long long bits = 0;
    for (const char *p = ByteOrderOf(szFormat); *p != '\0'; ++p) {
        bits = bits << 8 | EntryByte(e, *p);
    }
    switch (e[0]) {
    case 3:
    case 5:
    case 196: {
        int value = static_cast<int>(bits & 0xFFFF);
        std::snprintf(szOut, 21, "%d", value);
        return value;
    }
    case 9: {
        long long value = static_cast<long long>(bits & 0xFFFFFFFFULL);
        std::snprintf(szOut, 21, "%lld", value);
        return value;
    }
    case 190:
    case 194: {
        int value = e[5];
        std::snprintf(szOut, 21, "%d", value);
        return value;
    }
    default:
        break;
    }
    long long value = static_cast<long long>(bits);
    std::snprintf(szOut, 21, "%lld", value);
    return value;
}

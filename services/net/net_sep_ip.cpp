// Reads the four parts of a dotted address, each a C integer literal (decimal, "0x" hexadecimal or octal
// after a leading 0). Returns the number of parts read: 4 for a complete address; fewer with 0x1000 for a
// malformed one (3 without a code when the text ends right after the third dot).
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

namespace {

// A number too large for an int must stay out of range rather than wrap into a valid part.
int Part(const char *p, char **end)
{
    const long v = std::strtol(p, end, 0);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

} // namespace

int ZUVLNetSepIP(const char *szIP, int aParts[4])
{
    if (szIP == nullptr || aParts == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    char buf[32];
    std::strncpy(buf, szIP, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
    const char *p = buf;
    for (int i = 0; i < 3; i++) {
        char *end = nullptr;
        aParts[i] = Part(p, &end);
        if (*end != '.' || end[1] == '.') {
            ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
            return i;
        }
        p = end + 1;
    }
    if (*p == '\0') {
        return 3;
    }
    char *end = nullptr;
    aParts[3] = Part(p, &end);
    if (*end != '\0') {
        ZUVLC_ERR_SET(ZUVO_ERR_NET_ADDR);
        return 3;
    }
    return 4;
}

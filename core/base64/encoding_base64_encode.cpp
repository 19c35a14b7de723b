// Encodes len bytes of in into out of cbOut bytes, NUL-terminated. Returns 1; 0 for NULL arguments or when the
// whole encoding with its NUL does not fit.
#include "zuvocore/base64.h"

#include <cstring>

int ZUVOEncodingBase64Encode(const void *in, int len, char *out, uint64_t cbOut, int bStopAtNul)
{
    if (in == nullptr || out == nullptr) {
        return 0;
    }
    std::memset(out, 0, cbOut);
    const auto *src = static_cast<const unsigned char *>(in);
    uint64_t pos = 0;
    int i = 0;
    for (; i < len; i += 3) {
        if (bStopAtNul && src[i] == '\0') {
            // The text ended where a group would begin: a complete encoding.
            return 1;
        }
        // One byte always stays for the terminating NUL, so a full buffer never leaves the text open-ended.
        if (cbOut < 5 || pos > cbOut - 5) {
            return 0;
        }
        int n = len - i < 3 ? len - i : 3;
        unsigned b0 = src[i];
        unsigned b1 = n > 1 ? src[i + 1] : 0;
        unsigned b2 = n > 2 ? src[i + 2] : 0;
        out[pos] = ZUVLIBase64Char(b0 >> 2);
        out[pos + 1] = ZUVLIBase64Char((b0 << 4) | (b1 >> 4));
        out[pos + 2] = n > 1 ? ZUVLIBase64Char((b1 << 2) | (b2 >> 6)) : '=';
        out[pos + 3] = n > 2 ? ZUVLIBase64Char(b2) : '=';
        pos += 4;
    }
    // The empty encoding still needs its NUL.
    return cbOut > 0 ? 1 : 0;
}

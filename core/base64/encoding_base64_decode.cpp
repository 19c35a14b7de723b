// Decodes the n characters of in into out (room *pcbOut bytes); *pcbOut becomes the number of bytes written.
// Returns 1 when every character was decoded, else 0. Decoding is strict: padding only in the last group, no
// blanks or line breaks, and unpadded groups at the end produce their bytes but fail.
#include "zuvocore/base64.h"

#include "core/base64/base64_internal.h"

int ZUVOEncodingBase64Decode(const char *in, unsigned n, char *out, int *pcbOut)
{
    using zuvo::core::base64::Value;
    if (in == nullptr || out == nullptr || pcbOut == nullptr) {
        return 0;
    }
    const long room = *pcbOut > 0 ? *pcbOut : 0;
    long produced = 0;
    unsigned pos = 0;
    bool complete = false;
    while (n - pos >= 2) {
        const unsigned left = n - pos;
        int v0 = Value(in[pos]);
        int v1 = Value(in[pos + 1]);
        if (v0 < 0 || v1 < 0 || room - produced < 1) {
            break;
        }
        out[produced++] = static_cast<char>((v0 << 2) | (v1 >> 4));
        if (left == 2) {
            break;
        }
        if (in[pos + 2] == '=') {
            complete = left == 4 && in[pos + 3] == '=';
            break;
        }
        int v2 = Value(in[pos + 2]);
        if (v2 < 0 || room - produced < 1) {
            break;
        }
        out[produced++] = static_cast<char>(((v1 & 0x0F) << 4) | (v2 >> 2));
        if (left == 3) {
            break;
        }
        if (in[pos + 3] == '=') {
            complete = left == 4;
            break;
        }
        int v3 = Value(in[pos + 3]);
        if (v3 < 0 || room - produced < 1) {
            break;
        }
        out[produced++] = static_cast<char>(((v2 & 0x03) << 6) | v3);
        pos += 4;
    }
    if (pos == n) {
        complete = true;
    }
    *pcbOut = static_cast<int>(produced);
    return complete ? 1 : 0;
}

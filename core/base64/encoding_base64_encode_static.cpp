// The encoding of in in the process-wide buffer, valid until the next call; NULL when in is NULL or when the
// encoding does not fit.
#include "zuvocore/base64.h"

#include "core/base64/base64_internal.h"

namespace zuvo::core::base64 {

char *StaticBuffer()
{
    static char buffer[ZUVO_BASE64_STATIC_SIZE];
    return buffer;
}

} // namespace zuvo::core::base64

char *ZUVOEncodingBase64EncodeStatic(const void *in, int len, int bStopAtNul)
{
    char *buffer = zuvo::core::base64::StaticBuffer();
    if (in == nullptr) {
        return nullptr;
    }
    // A text cut short would be stored as if it were whole; no result is better than a wrong one.
    if (!ZUVOEncodingBase64Encode(in, len, buffer, ZUVO_BASE64_STATIC_SIZE, bStopAtNul)) {
        buffer[0] = '\0';
        return nullptr;
    }
    return buffer;
}

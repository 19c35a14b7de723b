// Enciphers or deciphers len bytes of in into out (the same pass does both). 0; -1 for bad arguments or when
// *pcbOut is smaller than len.
#include "zuvocore/crypt.h"

#include <cstring>
#include <syslog.h>

#include "core/crypt/crypt_internal.h"
#include "core/internal.h"

int ZUVOBufCrypt(const char *in, int len, char *out, int *pcbOut)
{
    if (in == nullptr || out == nullptr || pcbOut == nullptr || len < 0) {
        zuvo::platform::Log(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, "ZUVOBufCrypt", __LINE__);
        return -1;
    }
    if (*pcbOut < len) {
        zuvo::platform::Log(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, "ZUVOBufCrypt", __LINE__);
        return -1;
    }
    const zuvo::core::crypt::Tables *tables = zuvo::core::crypt::CipherTables();
    if (tables == nullptr) {
        return -1;
    }
    // in may lie inside out, so the bytes are transformed before the rest of out is cleared.
    zuvo::core::crypt::Transform(*tables, reinterpret_cast<const uint8_t *>(in), reinterpret_cast<uint8_t *>(out),
                                 static_cast<size_t>(len));
    std::memset(out + len, 0, static_cast<size_t>(*pcbOut - len));
    *pcbOut = len;
    return 0;
}

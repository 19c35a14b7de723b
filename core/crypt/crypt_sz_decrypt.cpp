// Decodes the Base64 text szEncrypted and deciphers it into szPlain (cbPlain bytes, NUL-terminated); returns
// szPlain, or NULL with the error record set (0x4000 when the text is not Base64).
#include "zuvocore/crypt.h"

#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "zuvocore/base64.h"

char *ZUVLCryptSzDecrypt(const char *szEncrypted, char *szPlain, int cbPlain)
{
    ZUVLC_CHECK_ARG_TEXT(szPlain != nullptr, "((void *)0) != szPlain", nullptr);
    ZUVLC_CHECK_ARG_TEXT(szEncrypted != nullptr, "NULL != szEncrypted", nullptr);
    const size_t m = std::strlen(szEncrypted);
    if (m > (1U << 29) || cbPlain < 0 || static_cast<size_t>(cbPlain) < (m + 3) / 4 * 3 + 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    zuvo::core::UniqueMalloc<char> cipher(static_cast<char *>(std::calloc(m + 1, 1)));
    if (!cipher) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int decoded = static_cast<int>(m + 1);
    if (!ZUVOEncodingBase64Decode(szEncrypted, static_cast<unsigned>(m), cipher.get(), &decoded)) {
        explicit_bzero(cipher.get(), m + 1);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return nullptr;
    }
    int cb = cbPlain;
    int rc = ZUVOBufDecrypt(cipher.get(), decoded, szPlain, &cb);
    explicit_bzero(cipher.get(), m + 1);
    return rc == 0 ? szPlain : nullptr;
}

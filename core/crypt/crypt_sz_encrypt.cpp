// Enciphers szPlain and writes its Base64 text into szEncrypted (cbEncrypted bytes); returns szEncrypted, or
// NULL with the error record set.
#include "zuvocore/crypt.h"

#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "zuvocore/base64.h"

// Passes the text through the keyed byte cipher into a temporary heap buffer, then encodes that
// buffer as Base64 into szEncrypted; ZUVLCryptSzDecrypt undoes the two steps in reverse order.
char *ZUVLCryptSzEncrypt(const char *szPlain, char *szEncrypted, int cbEncrypted)
{
    ZUVLC_CHECK_ARG_TEXT(szPlain != nullptr, "((void *)0) != szPlain", nullptr);
    ZUVLC_CHECK_ARG_TEXT(szEncrypted != nullptr, "NULL != szEncrypted", nullptr);
    const size_t n = std::strlen(szPlain);
    // Every started group of 3 bytes takes 4 characters, plus the NUL: n = 10 needs 12 / 3 * 4 + 1
    // = 17. The cap keeps n + 1 within int.
    if (n > (1U << 29) || cbEncrypted < 0 || static_cast<size_t>(cbEncrypted) < (n + 2) / 3 * 4 + 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    zuvo::core::UniqueMalloc<char> cipher(static_cast<char *>(std::calloc(n + 1, 1)));
    if (!cipher) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int cb = static_cast<int>(n + 1);
    // A failed encipherment skips the encoding.
    bool ok = ZUVOBufEncrypt(szPlain, static_cast<int>(n), cipher.get(), &cb) == 0 &&
              ZUVOEncodingBase64Encode(cipher.get(), static_cast<int>(n), szEncrypted,
                                       static_cast<uint64_t>(cbEncrypted), 0) == 1;
    // Runs on success and failure alike, before the buffer is freed.
    explicit_bzero(cipher.get(), n + 1);
    return ok ? szEncrypted : nullptr;
}

// Converts a stored password from the older form (the older cipher, then Base64) to the current encryption and
// stores it through the caller's writer. Returns 0; -1 after logging the failed conversion or write.
#include <cstring>
#include <string.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/base64.h"
#include "zuvocore/crypt.h"

namespace zuvo::updater::steps {
namespace {

constexpr int kPlainSize = 4096;

// Clears every buffer that held a form of the password when the conversion ends, whichever way it ends.
struct Wipe {
    void *p;
    size_t n;
    ~Wipe() { explicit_bzero(p, n); }
};

// A password the appliance's pages could have stored: well-formed UTF-8 without control characters, and not
// empty. The bytes that a cipher gives from some other text form such a text only by chance.
bool Printable(const char *sz)
{
    const auto *p = reinterpret_cast<const unsigned char *>(sz);
    if (*p == '\0') {
        return false;
    }
    while (*p != '\0') {
        unsigned char c = *p++;
        int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (follow < 0 || c < 0x20 || c == 0x7f || (follow == 1 && c < 0xC2)) {
            return false;
        }
        for (; follow > 0; --follow) {
            if ((*p++ & 0xC0) != 0x80) {
                return false;
            }
        }
    }
    return true;
}

enum class Older { kRead, kNotBase64, kCipherFailed };

// The older form read back into plain (cbPlain bytes).
Older FromOlderForm(const char *szStored, char *szPlain, int cbPlain)
{
    const size_t n = std::strlen(szStored);
    // The decoded bytes are shorter than their text, so a zeroed buffer of the text's length plus one always
    // ends them with a NUL for the older cipher, which works on a NUL-terminated text.
    std::vector<char> decoded(n + 1, '\0');
    Wipe wipeDecoded{decoded.data(), decoded.size()};
    int cbDecoded = static_cast<int>(n);
    if (ZUVOEncodingBase64Decode(szStored, static_cast<unsigned>(n), decoded.data(), &cbDecoded) == 0) {
        return Older::kNotBase64;
    }
    return ZUVOStrCrypt(decoded.data(), szPlain, cbPlain) == 0 ? Older::kRead : Older::kCipherFailed;
}

} // namespace

bool ReadsAsCurrentForm(const char *szStored)
{
    const size_t n = std::strlen(szStored);
    std::vector<char> plain(n + 1, '\0');
    Wipe wipePlain{plain.data(), plain.size()};
    std::vector<char> again(n + 8, '\0');
    Wipe wipeAgain{again.data(), again.size()};
    return ZUVLCryptSzDecrypt(szStored, plain.data(), static_cast<int>(plain.size())) != nullptr &&
           Printable(plain.data()) &&
           ZUVLCryptSzEncrypt(plain.data(), again.data(), static_cast<int>(again.size())) != nullptr &&
           std::strcmp(again.data(), szStored) == 0;
}

int ReEncryptOldForm(char *szOld, size_t cbOld, int (*write)(const char *szNew))
{
    Wipe wipeOld{szOld, cbOld};
    char szPlain[kPlainSize] = {};
    Wipe wipePlain{szPlain, sizeof(szPlain)};
    const Older older = FromOlderForm(szOld, szPlain, sizeof(szPlain));
    // A value that an earlier run converted reads as the current form and not as the older one; converting
    // it again would turn it into bytes that are no password.
    if (!(older == Older::kRead && Printable(szPlain)) && ReadsAsCurrentForm(szOld)) {
        return 0;
    }
    if (older == Older::kNotBase64) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOEncodingBase64Decode failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    char szNew[kPlainSize] = {};
    Wipe wipeNew{szNew, sizeof(szNew)};
    if (older != Older::kRead || ZUVLCryptSzEncrypt(szPlain, szNew, sizeof(szNew)) == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCryptSzEncrypt failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    if (write(szNew) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileSetKeyValue failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}

} // namespace zuvo::updater::steps

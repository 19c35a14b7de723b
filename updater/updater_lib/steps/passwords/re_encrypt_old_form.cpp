// Converts a stored password from the older form (the older cipher, then Base64) to the current encryption and
// stores it through the caller's writer. Returns 0; -1 after logging the failed conversion or write.
#include <cstring>
#include <string.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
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

} // namespace

int ReEncryptOldForm(char *szOld, size_t cbOld, int (*write)(const char *szNew))
{
    Wipe wipeOld{szOld, cbOld};
    const size_t n = std::strlen(szOld);
    // The decoded bytes are shorter than their text, so a zeroed buffer of the text's length plus one always
    // ends them with a NUL for the older cipher, which works on a NUL-terminated text.
    std::vector<char> decoded(n + 1, '\0');
    Wipe wipeDecoded{decoded.data(), decoded.size()};
    int cbDecoded = static_cast<int>(n);
    if (ZUVOEncodingBase64Decode(szOld, static_cast<unsigned>(n), decoded.data(), &cbDecoded) == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOEncodingBase64Decode failed", __FILE_NAME__, __LINE__);
        return -1;
    }
    char szPlain[kPlainSize] = {};
    Wipe wipePlain{szPlain, sizeof(szPlain)};
    char szNew[kPlainSize] = {};
    Wipe wipeNew{szNew, sizeof(szNew)};
    if (ZUVOStrCrypt(decoded.data(), szPlain, sizeof(szPlain)) != 0 ||
        ZUVLCryptSzEncrypt(szPlain, szNew, sizeof(szNew)) == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCryptSzEncrypt failed", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (write(szNew) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileSetKeyValue failed", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}

} // namespace zuvo::updater::steps

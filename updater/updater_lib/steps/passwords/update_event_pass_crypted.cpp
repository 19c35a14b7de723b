// Moves the plain mail password of event notifications ("eventpass" of "/etc/zuvoinfo.conf") to
// "eventpasscrypted" in the older stored form (the older cipher, then Base64). Returns 0, also when there is
// no plain password; -1 when it cannot be converted, written or removed (a written eventpasscrypted stays).
#include <cstring>
#include <string.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/base64.h"
#include "zuvocore/crypt.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

// Writes the stored form of szPlain; the texts that held the password are cleared on the way out.
int StoreCrypted(char *szPlain, int cbPlain)
{
    char szCipher[4095] = {};
    int r = ZUVOStrCrypt(szPlain, szCipher, sizeof(szCipher));
    explicit_bzero(szPlain, static_cast<size_t>(cbPlain));
    const size_t n = std::strlen(szCipher);
    char *szEncoded = r == 0 ? ZUVOEncodingBase64EncodeStr(szCipher, static_cast<int>(n + 1)) : nullptr;
    explicit_bzero(szCipher, sizeof(szCipher));
    // The encoder's buffer holds the form of some 2300 bytes of password; a longer one gets no stored form
    // and stays where it is.
    if (szEncoded == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOEncodingBase64EncodeStr failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    r = ZUVLCFileSetKeyValue(kInfoFile, "eventpasscrypted", szEncoded, kInfoFormat);
    explicit_bzero(szEncoded, std::strlen(szEncoded));
    if (r < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileSetKeyValue failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}

} // namespace

int UpdateEventPassCrypted(void)
{
    char szPlain[4095] = {};
    if (ZUVLCFileGetKeyValue(kInfoFile, "eventpass", szPlain, sizeof(szPlain), 0) < 1) {
        return 0;
    }
    if (StoreCrypted(szPlain, sizeof(szPlain)) < 0) {
        return -1;
    }
    if (ZUVLCFileRemoveKey(kInfoFile, "eventpass") < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileRemoveKey failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}

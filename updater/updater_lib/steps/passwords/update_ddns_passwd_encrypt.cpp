// Encrypts the plain password ("passwd") of every provider section of "/etc/ddns.conf" with the current
// encryption. A section whose password cannot be read or does not fit encrypted keeps its old value, and so does
// one whose password already reads as the current encryption (an earlier run converted it: encrypting it again
// would lose it). Always 0.
#include <string.h>

#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/crypt.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

// Room of a stored DDNS password: the Base64 text of at most 128 enciphered bytes.
constexpr int kPasswdSize = 173;

void EncryptSection(const char *szSection)
{
    char szPlain[kPasswdSize] = {};
    char szEncrypted[kPasswdSize] = {};
    if (ZUVLCFileGetSectionValue(kDdnsFile, szSection, "passwd", szPlain, sizeof(szPlain)) >= 0 &&
        !ReadsAsCurrentForm(szPlain) && ZUVLCryptSzEncrypt(szPlain, szEncrypted, sizeof(szEncrypted)) != nullptr) {
        ZUVLCFileSetSectionValue(kDdnsFile, szSection, "passwd", szEncrypted, "\t%s=%s\n");
    }
    explicit_bzero(szPlain, sizeof(szPlain));
    explicit_bzero(szEncrypted, sizeof(szEncrypted));
}

} // namespace

int UpdateDDNSPasswdEncrypt(void)
{
    // The sections are taken by their whole names: a name cut short would name no section, or another one,
    // whose password would then be encrypted twice and lost.
    UniqueSzList list(ZUVLCSzListAlloc(1024));
    if (!list) {
        return 0;
    }
    ZUVLSZLIST *pList = list.release();
    int n = ZUVLCFileEnumSection(kDdnsFile, &pList);
    list.reset(pList);
    for (int i = 0; i < n; ++i) {
        const char *szSection = ZUVLCSzListGet(list.get(), i);
        // The file functions act on the first section of a name; a repeated name must not encrypt it again.
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) {
            const char *szEarlier = ZUVLCSzListGet(list.get(), j);
            seen = szEarlier != nullptr && szSection != nullptr && strcmp(szEarlier, szSection) == 0;
        }
        if (szSection != nullptr && !seen) {
            EncryptSection(szSection);
        }
    }
    return 0;
}

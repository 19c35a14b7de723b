// Moves the settings of one DDNS service in "/etc/ddns.conf" from the section of its international domain to
// the section of its China domain, whose name also becomes the "provider" key. Nothing changes when the China
// section exists or the international one holds no key, with one exception: a China section that holds the
// international one's settings with its own provider is the copy of a run cut short before the old section
// went, and the old section goes now. Always 0.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

// Whether both hold the same keys with the same values.
bool SameSettings(const ZUVLSZHASH *a, const ZUVLSZHASH *b)
{
    UniqueSzList keysA(ZUVLCSzListAlloc(1024));
    UniqueSzList keysB(ZUVLCSzListAlloc(1024));
    if (!keysA || !keysB) {
        return false;
    }
    ZUVLSZLIST *pA = keysA.release();
    const int nA = ZUVLCSzHashEnumKey(a, &pA);
    keysA.reset(pA);
    ZUVLSZLIST *pB = keysB.release();
    const int nB = ZUVLCSzHashEnumKey(b, &pB);
    keysB.reset(pB);
    if (nA <= 0 || nA != nB) {
        return false;
    }
    for (int i = 0; i < nA; ++i) {
        const char *key = ZUVLCSzListGet(keysA.get(), i);
        const char *va = key != nullptr ? ZUVLCSzHashGetValue(a, key) : nullptr;
        const char *vb = key != nullptr ? ZUVLCSzHashGetValue(b, key) : nullptr;
        if (va == nullptr || vb == nullptr || std::strcmp(va, vb) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

int UpdateDDNSConfDNSPod(void)
{
    UniqueSzHash china(ZUVLCSzHashAlloc(1024));
    UniqueSzHash intl(ZUVLCSzHashAlloc(1024));
    if (!china || !intl) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return 0;
    }
    ZUVLSZHASH *pChina = china.release();
    int nChina = ZUVLCFileGetSection(kDdnsFile, kDdnsChinaSection, &pChina);
    china.reset(pChina);
    ZUVLSZHASH *pIntl = intl.release();
    int nIntl = ZUVLCFileGetSection(kDdnsFile, kDdnsIntlSection, &pIntl);
    intl.reset(pIntl);
    if (nIntl <= 0 || nChina < 0) {
        return 0;
    }
    pIntl = intl.release();
    int set = ZUVLCSzHashSetValue(&pIntl, "provider", kDdnsChinaSection);
    intl.reset(pIntl);
    if (nChina > 0) {
        if (set >= 0 && SameSettings(china.get(), intl.get())) {
            ZUVLCFileRemoveSection(kDdnsFile, kDdnsIntlSection);
        }
        return 0;
    }
    // The old section goes only once its settings, the password among them, are safe in the new one.
    if (set < 0) {
        zuvo::platform::Log(LOG_ERR, "[%s (%s:%d)] Failed to set hash for name %s\n", __func__,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, "provider");
        return 0;
    }
    bool added = ZUVLCFileAddSection(kDdnsFile, kDdnsChinaSection, intl.get(), "\t%s=%s\n") == 1;
    zuvo::platform::Log(LOG_INFO, "%s:%d [%s] Add section [%s] %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, __func__,
                        kDdnsChinaSection, added ? "Success" : "Failed");
    if (added) {
        ZUVLCFileRemoveSection(kDdnsFile, kDdnsIntlSection);
    }
    return 0;
}

// Moves the settings of one DDNS service in "/etc/ddns.conf" from the section of its international domain to
// the section of its China domain, whose name also becomes the "provider" key. Nothing changes when the China
// section exists or the international one holds no key. Always 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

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
    if (nChina != 0) {
        return 0;
    }
    ZUVLSZHASH *pIntl = intl.release();
    int nIntl = ZUVLCFileGetSection(kDdnsFile, kDdnsIntlSection, &pIntl);
    intl.reset(pIntl);
    if (nIntl <= 0) {
        return 0;
    }
    pIntl = intl.release();
    int set = ZUVLCSzHashSetValue(&pIntl, "provider", kDdnsChinaSection);
    intl.reset(pIntl);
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

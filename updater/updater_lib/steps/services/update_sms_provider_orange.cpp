// Retires the SMS provider "Orange" in "/usr/zuvo/etc/zuvosms.conf": its section goes, and a service that used
// it is switched off and set to "clickatell" without user or password. Returns 0; -1 at the first failed file
// action (what was changed before stays).
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

int UpdateSmsProviderOrange(void)
{
    if (ZUVLCFileRemoveSection(kSmsFile, "Orange") < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove section [%s] from %s" ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, "Orange", kSmsFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    char szServer[64] = {};
    if (ZUVLCFileGetSectionValue(kSmsFile, kSmsSection, "server", szServer, sizeof(szServer)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get section value [%s] from %s in %s" ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, "server", kSmsSection, kSmsFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (std::strcmp(szServer, "Orange") != 0) {
        return 0;
    }
    static const char *const kKeys[][2] = {
        {"sms_enable", "no"}, {"server", "clickatell"}, {"user", ""}, {"passwd", ""}};
    for (const auto &kv : kKeys) {
        if (ZUVLCFileSetSectionValue(kSmsFile, kSmsSection, kv[0], kv[1], "\t%s=\"%s\"\n") < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set section value [%s] from %s in %s" ZUVLC_ERR_FMT,
                                CONFIG_UPDATE_STEP_SOURCE, __LINE__, kv[0], kSmsSection, kSmsFile, ZUVLC_ERR_ARGS);
            return -1;
        }
    }
    return 0;
}

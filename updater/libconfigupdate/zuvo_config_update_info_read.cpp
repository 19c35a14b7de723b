#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"

namespace {

struct EventName {
    const char *name;
    CONFIG_UPDATE_EVENT event;
};

// Matched exactly: the names come from the start-up scripts, and a near miss must not run the wrong steps.
constexpr EventName kEvents[] = {
    {"before_service_start", CONFIG_UPDATE_EVENT_BEFORE_SERVICE_START},
    {"before_network_start", CONFIG_UPDATE_EVENT_BEFORE_NETWORK_START},
    {"before_space_assemble", CONFIG_UPDATE_EVENT_BEFORE_SPACE_ASSEMBLE},
    {"before_tolvd_start", CONFIG_UPDATE_EVENT_BEFORE_TOLVD_START},
    {"all", CONFIG_UPDATE_EVENT_ALL},
};

}  // namespace

// Maps the event name to its number and reads the build of the release installed before from a VERSION
// file. Returns 0 with *pInfo filled, or -1; the record may then already hold the event.
int ZUVOConfigUpdateInfoRead(const char *szVersionFile, const char *szEvent, CONFIG_UPDATE_INFO *pInfo)
{
    if (szVersionFile == nullptr || szEvent == nullptr || pInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", CONFIG_UPDATE_RUN_SOURCE, __LINE__);
        return -1;
    }
    const EventName *found = nullptr;
    for (const EventName &e : kEvents) {
        if (std::strcmp(szEvent, e.name) == 0) {
            found = &e;
            break;
        }
    }
    if (found == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters: %s", CONFIG_UPDATE_RUN_SOURCE, __LINE__, szEvent);
        return -1;
    }
    pInfo->event = found->event;

    char szBuild[64] = {};
    if (ZUVLCFileGetKeyValue(szVersionFile, "buildnumber", szBuild, sizeof szBuild, 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to get buildnumber from %s", CONFIG_UPDATE_RUN_SOURCE, __LINE__,
                            szVersionFile);
        return -1;
    }
    pInfo->buildnumber = static_cast<int32_t>(std::strtol(szBuild, nullptr, 10));
    if (pInfo->buildnumber == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad original version number: %s, event: %s", CONFIG_UPDATE_RUN_SOURCE,
                            __LINE__, szBuild, szEvent);
        return -1;
    }

    char szSmallFix[64] = {};
    if (ZUVLCFileGetKeyValue(szVersionFile, "smallfixnumber", szSmallFix, sizeof szSmallFix, 0) > 0) {
        pInfo->smallfixnumber = static_cast<int32_t>(std::strtol(szSmallFix, nullptr, 10));
    } else {
        pInfo->smallfixnumber = -1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Original info before upgrade, kxoversion: %d, smallfixnumber: %d, event: %s",
                        CONFIG_UPDATE_RUN_SOURCE, __LINE__, pInfo->buildnumber, pInfo->smallfixnumber, szEvent);
    return 0;
}

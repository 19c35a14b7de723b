#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "zuvocore/file.h"
#include "zuvoservices/home.h"

namespace {

bool SettingOn(const char *key)
{
    char value[16] = {};
    return ZUVLCFileGetKeyValue("/etc/zuvoinfo.conf", key, value, sizeof(value), 0) > 0 &&
           strcasecmp(value, "yes") == 0;
}

} // namespace

// 1 when user homes are on for users of that kind: the setting is on, "/var/services/homes" links to a real
// homes folder, domain and directory users have their own switch, and a local user id, when given, is not a
// system id (1 to 1023) or the guest's (1025). Else 0.
extern "C" int ZUVOServiceUserHomeIsEnabled(int kind, const uid_t *pUid)
{
    if (kind != ZUVO_HOME_USER_LOCAL && kind != ZUVO_HOME_USER_DOMAIN && kind != ZUVO_HOME_USER_LDAP) {
        return 0;
    }
    if (!SettingOn("userHomeEnable")) {
        return 0;
    }
    struct stat st;
    if (::lstat(ZUVO_SERVICE_HOMES_LINK, &st) != 0 || !S_ISLNK(st.st_mode)) {
        return 0;
    }
    char target[4096];
    ssize_t n = ::readlink(ZUVO_SERVICE_HOMES_LINK, target, sizeof(target) - 1);
    if (n < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d readlink(%s) failed (%m)", __FILE_NAME__, __LINE__, ZUVO_SERVICE_HOMES_LINK);
        return 0;
    }
    target[n] = '\0';
    if (std::strcmp(target, "/volume1/@fake_home_link") == 0) {
        return 0;
    }
    if ((kind == ZUVO_HOME_USER_DOMAIN && !SettingOn("enableduserhome")) ||
        (kind == ZUVO_HOME_USER_LDAP && !SettingOn("enableluserhome"))) {
        return 0;
    }
    if (kind == ZUVO_HOME_USER_LOCAL && pUid != nullptr && ((*pUid >= 1 && *pUid <= 1023) || *pUid == 1025)) {
        return 0;
    }
    return 1;
}

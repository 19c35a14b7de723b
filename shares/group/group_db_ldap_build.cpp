// Adds the directory-service groups to the names file when the appliance is bound to a directory: every
// line of "/usr/zuvo/etc/private/ldap_group" holding ':' gives the name before its last ':', stored as
// "<name>:x:-1:". Returns 0; -1 with 0x0D00, 0x0900 or the store's code.
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "shares/group/group_internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/unicode.h"

using namespace zuvo::shares;

int GroupDBLDAPBuild(ZUVLBDB *pdbName)
{
    if (pdbName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileCheckKeyValue(user::kInfoConf, "ldapbinded", "yes", 0) != 1) {
        return 0;
    }
    int processed = 0;
    bool storeFailed = false;
    const int r = user::ForEachSourceLine(group::kLdapGroup, false, [&](std::string &line, int number) {
        const size_t colon = line.rfind(':');
        if (colon == std::string::npos) {
            return user::Step::kNext;
        }
        line.resize(colon);
        char key[256];
        const int cchKey = ZUVLCUnicodeUTF8StrUpper(line.c_str(), key, sizeof key);
        if (cchKey <= 0 || cchKey >= static_cast<int>(sizeof key)) {
            user::LogSkippedLine(group::kLdapGroup, number);
            return user::Step::kNext;
        }
        if (user::StoreValue(pdbName, key, cchKey + 1, (line + ":x:-1:").c_str()) != 0) {
            storeFailed = true;
            return user::Step::kFail;
        }
        ++processed;
        return user::Step::kNext;
    });
    if (r != 0) {
        if (!storeFailed && ZUVLCErrGet() == ZUVLC_ERR_OPEN) {
            zuvo::platform::Log(LOG_ERR, "%s:%d fopen(%s) failed. errno=%m", __FILE_NAME__, __LINE__,
                                group::kLdapGroup);
        }
        return -1;
    }
    if (processed == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ldap group build nothing", __FILE_NAME__, __LINE__);
    }
    return ZUVLCBdbFileSyncTimeSet(pdbName, group::kLdapGroup);
}

// Adds the directory-service users to the names file when the appliance is bound to a directory: every line
// of "/usr/zuvo/etc/private/ldap_user" holding ':' gives the name before its last ':', stored as
// "<name>:x:-1:-1:::". Returns 0; -1 with 0x0D00, 0x0900 or the store's code.
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/unicode.h"

using namespace zuvo::shares::user;

int UserDBLDAPBuild(ZUVLBDB *pdbName)
{
    if (pdbName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileCheckKeyValue(kInfoConf, "ldapbinded", "yes", 0) != 1) {
        return 0;
    }
    zuvo::core::UniqueFile fp(std::fopen(kLdapUser, "r"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fopen(%s) failed. %m", __FILE_NAME__, __LINE__, kLdapUser);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int processed = 0;
    zuvo::shares::LineReader reader(fp.get());
    while (char *line = reader.Next()) {
        char *colon = std::strrchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        *colon = '\0';
        char key[984];
        const int cchKey = ZUVLCUnicodeUTF8StrUpper(line, key, sizeof key);
        if (cchKey <= 0 || cchKey >= static_cast<int>(sizeof key)) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d %s line %d skipped, not an account line.", __FILE_NAME__,
                                __LINE__, kLdapUser, reader.Number());
            continue;
        }
        const std::string value = std::string(line) + ":x:-1:-1:::";
        if (ZUVLCBdbSet(pdbName, key, cchKey + 1, value.c_str(), static_cast<int>(value.size() + 1)) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
        ++processed;
    }
    if (processed == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d LDAP user build nothing", __FILE_NAME__, __LINE__);
    }
    return ZUVLCBdbFileSyncTimeSet(pdbName, kLdapUser);
}

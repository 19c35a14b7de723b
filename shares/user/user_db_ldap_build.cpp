// Adds the directory-service users to the names file when the appliance is bound to a directory: every line
// of "/usr/zuvo/etc/private/ldap_user" holding ':' gives the name before its last ':', stored as
// "<name>:x:-1:-1:::". Returns 0; -1 with 0x0D00, 0x0900 or the store's code.
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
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
    // Every line counts here, '#' ones too.
    int processed = 0;
    bool lineFailed = false;
    const int r = ForEachSourceLine(kLdapUser, false, [&](std::string &line, int number) {
        const size_t colon = line.rfind(':');
        if (colon == std::string::npos) {
            return Step::kNext;
        }
        line.resize(colon);
        char key[984];
        const int cchKey = ZUVLCUnicodeUTF8StrUpper(line.c_str(), key, sizeof key);
        if (cchKey <= 0 || cchKey >= static_cast<int>(sizeof key)) {
            LogSkippedLine(kLdapUser, number);
            return Step::kNext;
        }
        if (StoreValue(pdbName, key, cchKey + 1, (line + ":x:-1:-1:::").c_str()) != 0) {
            lineFailed = true;
            return Step::kFail;
        }
        ++processed;
        return Step::kNext;
    });
    if (r != 0) {
        // Whatever keeps the file from opening (missing, or not a file one can open) is logged as such.
        if (!lineFailed && ZUVLCErrGet() == ZUVLC_ERR_OPEN) {
            zuvo::platform::Log(LOG_ERR, "%s:%d fopen(%s) failed. %m", __FILE_NAME__, __LINE__, kLdapUser);
        }
        return -1;
    }
    if (processed == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d LDAP user build nothing", __FILE_NAME__, __LINE__);
    }
    return ZUVLCBdbFileSyncTimeSet(pdbName, kLdapUser);
}

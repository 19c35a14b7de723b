// Fills the names file (upper-cased name to passwd line) and the ids file ("%016u" of the uid to the
// upper-cased name) from "/etc/passwd". A line that cannot be stored as an account (too few fields, a uid
// that is no number, a name that does not upper-case) is logged and skipped: one odd line must not take
// every account lookup down with it. Returns 0; -1 with 0x0D00, 0x0900 or the store's code.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

static int Set(ZUVLBDB *db, const char *key, int cbKey, const char *value)
{
    if (ZUVLCBdbSet(db, key, cbKey, value, static_cast<int>(std::strlen(value) + 1)) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    return 0;
}

int UserDBPasswdBuild(ZUVLBDB *pdbName, ZUVLBDB *pdbUid)
{
    if (pdbName == nullptr || pdbUid == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kPasswd, "r"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fopen(%s) failed. %m", __FILE_NAME__, __LINE__, kPasswd);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::shares::LineReader reader(fp.get());
    while (char *line = reader.Next()) {
        if (line[0] == '#') {
            continue;
        }
        // name:password:uid:...
        char *c1 = std::strchr(line, ':');
        char *c2 = c1 != nullptr ? std::strchr(c1 + 1, ':') : nullptr;
        char *c3 = c2 != nullptr ? std::strchr(c2 + 1, ':') : nullptr;
        if (c3 == nullptr) {
            continue;
        }
        char key[kNameKeySize];
        *c1 = '\0';
        const int cchKey = UpperName(line, key);
        *c1 = ':';
        std::string uidText(c2 + 1, c3);
        uint32_t uid = 0;
        // Only a plain number is a uid here: the directory users' "-1" never comes from this file.
        const bool uidOk = !uidText.empty() && uidText[0] != '-' && ParseId(uidText.c_str(), &uid);
        if (cchKey <= 0 || !uidOk) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d %s line %d skipped, not an account line.", __FILE_NAME__,
                                __LINE__, kPasswd, reader.Number());
            continue;
        }
        char uidKey[24];
        std::snprintf(uidKey, sizeof uidKey, "%016u", uid);
        if (Set(pdbName, key, cchKey + 1, line) != 0 ||
            Set(pdbUid, uidKey, static_cast<int>(std::strlen(uidKey) + 1), key) != 0) {
            return -1;
        }
    }
    if (!reader.AtEnd()) {
        zuvo::platform::Log(LOG_ERR, "%s:%d feof failed. errno=%d/%m", __FILE_NAME__, __LINE__, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

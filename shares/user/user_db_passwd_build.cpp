// Fills the names file (upper-cased name to passwd line) and the ids file ("%016u" of the uid to the
// upper-cased name) from "/etc/passwd". A line that cannot be stored as an account (a uid that is no number,
// a name that does not upper-case) is logged and skipped: one odd line must not take every account lookup
// down with it. Lines with fewer than three ':' are skipped silently. Returns 0; -1 with 0x0D00, 0x0900,
// 0x0A00 or the store's code.
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserDBPasswdBuild(ZUVLBDB *pdbName, ZUVLBDB *pdbUid)
{
    if (pdbName == nullptr || pdbUid == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ForEachSourceLine(kPasswd, false, [&](std::string &line, int number) {
        // name:password:uid:...
        const size_t c1 = line.find(':');
        const size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
        const size_t c3 = c2 == std::string::npos ? c2 : line.find(':', c2 + 1);
        if (line[0] == '#' || c3 == std::string::npos) {
            return Step::kNext;
        }
        char key[kNameKeySize];
        const int cchKey = UpperName(line.substr(0, c1).c_str(), key);
        const std::string uidText = line.substr(c2 + 1, c3 - c2 - 1);
        uint32_t uid = 0;
        // Only a plain number is a uid here: the directory users' "-1" never comes from this file.
        if (cchKey <= 0 || uidText.empty() || uidText[0] == '-' || !ParseId(uidText.c_str(), &uid)) {
            LogSkippedLine(kPasswd, number);
            return Step::kNext;
        }
        char uidKey[24];
        std::snprintf(uidKey, sizeof uidKey, "%016u", uid);
        if (StoreValue(pdbName, key, cchKey + 1, line.c_str()) != 0 ||
            StoreValue(pdbUid, uidKey, static_cast<int>(std::strlen(uidKey) + 1), key) != 0) {
            return Step::kFail;
        }
        return Step::kNext;
    });
}

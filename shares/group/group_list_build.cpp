// The build steps of the group cache that read "/etc/group" and "/etc/group_desc".
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "shares/group/group_internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/unicode.h"
#include "zuvoshares/user.h"

namespace zuvo::shares::group {

using user::ForEachSourceLine;
using user::Step;
using user::StoreValue;

namespace {

void LogSkipped(const char *path, int number, const char *why)
{
    zuvo::platform::Log(LOG_WARNING, "%s:%d %s line %d skipped, %s.", __FILE_NAME__, __LINE__, path, number, why);
}

// The members without those that name groups: a member group cannot be resolved while the group cache is
// being built, and one such member must not fail every group.
std::string WithoutGroupMembers(const std::string &members, const std::string &group)
{
    // Rebuilds the list item by item, so "amy,@staff,bob" becomes "amy,bob". The separator is
    // added before an item once something has been kept, so dropping the first or last member
    // leaves no stray comma.
    std::string kept;
    size_t start = 0;
    for (;;) {
        const size_t comma = members.find(',', start);
        const std::string item = members.substr(start, comma == std::string::npos ? comma : comma - start);
        if (!item.empty() && item[0] == '@') {
            zuvo::platform::Log(LOG_WARNING, "%s:%d group %s: member %s skipped, groups cannot be members.",
                                __FILE_NAME__, __LINE__, group.c_str(), item.c_str());
        } else {
            kept += (kept.empty() ? "" : ",") + item;
        }
        if (comma == std::string::npos) {
            return kept;
        }
        start = comma + 1;
    }
}

} // namespace

// Writes two records per usable line: the upper-cased name leads to the whole entry, and the gid
// leads to that same upper-cased name. A malformed line is skipped and the build goes on, while a
// failed member lookup or store ends it. The user cache is opened once for the whole pass, because
// members are checked against it.
int GroupListBuild(ZUVOGROUPDB *pDb)
{
    ZUVLBDB *pdbName = pDb->rgpDb[ZUVO_GROUPDB_NAME];
    ZUVLBDB *pdbId = pDb->rgpDb[ZUVO_GROUPDB_ID];
    if (pdbName == nullptr || pdbId == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOUSERDB *users = ZUVOUserDBOpen();
    if (users == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    char *canonical = nullptr;
    size_t cbCanonical = 0;
    const int r = ForEachSourceLine(kGroup, false, [&](std::string &line, int number) {
        // name:password:gid:members
        const size_t c1 = line.find(':');
        // A missing colon carries npos forward, so the single test of c3 covers all three. For
        // "staff:x:100:amy" the colons are at 5, 7 and 11, and the gid text is the 3 characters
        // from 8.
        const size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
        const size_t c3 = c2 == std::string::npos ? c2 : line.find(':', c2 + 1);
        if (line.empty() || line[0] == '#' || c3 == std::string::npos) {
            return Step::kNext;
        }
        const std::string name = line.substr(0, c1);
        char key[129];
        const int cchKey = ZUVLCUnicodeUTF8StrUpper(name.c_str(), key, sizeof key);
        if (cchKey <= 0 || cchKey >= static_cast<int>(sizeof key)) {
            LogSkipped(kGroup, number, "the name is no key");
            return Step::kNext;
        }
        const std::string gidText = line.substr(c2 + 1, c3 - c2 - 1);
        uint32_t gid = 0;
        // The sign is checked before parsing, so "-1" is skipped here. Directory-service groups,
        // stored with -1 by GroupDBLDAPBuild, get a names record but no id record.
        if (gidText.empty() || gidText[0] == '-' || !user::ParseId(gidText.c_str(), &gid)) {
            LogSkipped(kGroup, number, "the gid is no number");
            return Step::kNext;
        }
        const std::string members = WithoutGroupMembers(line.substr(c3 + 1), name);
        if (ZUVOUserGetValidUserList2(members.c_str(), &canonical, &cbCanonical, nullptr, users) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOUserGetValidUserList2() failed! zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
            return Step::kFail;
        }
        // The name keeps its original case in the value, since the upper-cased form serves just as
        // the key; ZUVOGroupDBCheckExists relies on this to give the name as stored.
        const std::string value = line.substr(0, c3) + ":" + canonical;
        char idKey[24];
        // Zero-padding makes the byte order of the keys match the numeric order: gid 100 becomes
        // "0000000000000100". Readers must format a gid the same way to find its record.
        std::snprintf(idKey, sizeof idKey, "%016u", gid);
        if (StoreValue(pdbName, key, cchKey + 1, value.c_str()) != 0 ||
            StoreValue(pdbId, idKey, static_cast<int>(std::strlen(idKey) + 1), key) != 0) {
            return Step::kFail;
        }
        return Step::kNext;
    });
    // Reached after a failed line too, so the member buffer shared by all lines and the user cache
    // are released on both outcomes.
    std::free(canonical);
    ZUVOUserDBClose(users);
    return r;
}

// Must run after GroupListBuild, because the fallback takes the highest id from the records that
// step stored.
int GroupNextGidBuild(ZUVLBDB *pdbId)
{
    if (pdbId == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    long number = 0;
    bool found = false;
    if (cachedb::TagNumber(kGroup, "#$_@GID__INDEX@_$", &number, &found) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    uint32_t current = 0;
    // The tag counts only within 65536 to 95536, both ends included: 70000 is stored as it is,
    // while 500 or an absent tag falls back to the highest id.
    if (found && number >= 65536 && number <= 95536) {
        current = static_cast<uint32_t>(number);
    } else if (!cachedb::HighestId(pdbId, &current)) {
        return -1;
    }
    // The value is the raw 4 bytes of the number, not text, unlike the other records of this file.
    if (ZUVLCBdbSet(pdbId, kCurrentGid, sizeof kCurrentGid - 1, &current, sizeof current) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

int GroupDescBuild(ZUVLBDB *pdbDesc)
{
    if (pdbDesc == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ForEachSourceLine(kGroupDesc, true, [&](std::string &line, int number) {
        if (line.empty() || line[0] == '#') {
            return Step::kNext;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %s format error, group name = %s", __FILE_NAME__, __LINE__, kGroupDesc,
                                line.c_str());
            return Step::kNext;
        }
        char key[128];
        const int cchKey = ZUVLCUnicodeUTF8StrUpper(line.substr(0, colon).c_str(), key, sizeof key);
        if (cchKey <= 0 || cchKey >= static_cast<int>(sizeof key)) {
            LogSkipped(kGroupDesc, number, "the name is no key");
            return Step::kNext;
        }
        // The whole line is stored, name included, and only the first colon ends the name:
        // "staff:Team: north" is kept entire under "STAFF". The key length counts the closing NUL,
        // as in the names file.
        return StoreValue(pdbDesc, key, cchKey + 1, line.c_str()) == 0 ? Step::kNext : Step::kFail;
    });
}

} // namespace zuvo::shares::group

// Canonicalises a list of user and group names (NULL-ended array) into the caller's growable buffer: the
// stored form of each existing user, "@" + the stored form of each existing group, in order, without
// repeats (letter case ignored) and without "nobody". Domain items count only on a domain member with the
// file service enabled, and stay as written while the cache's domain entries are due for a refresh.
// Returns 0; -1 with 0x0D00, 0x4000 (a group without a group cache) or the growth's code.
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/str.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"
#include "zuvoshares/group.h"

namespace {

constexpr int kUpperSize = 493;

bool IsDomainName(const char *name)
{
    return std::strchr(name, '\\') != nullptr;
}

void ReadDomainState(ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, zuvo::shares::user::ListDomainState &domain)
{
    domain.groupRefresh = pGroupDb != nullptr && ZUVOWinBdbIsNeedToRebuild(pGroupDb->rgpDb[ZUVO_GROUPDB_NAME]) == 1;
    domain.userRefresh = ZUVOWinBdbIsNeedToRebuild(pUserDb->rgpDb[ZUVO_USERDB_NAME]) == 1;
    // A membership that cannot be read is no membership: the list loses its domain items, not the rest.
    char membership[256];
    int fDomain = 0;
    int fSamba = 0;
    if (WINIQuery1(membership, sizeof membership, &fDomain, &fSamba) != 0) {
        fDomain = 0;
    }
    domain.domainItems = fDomain == 1 && fSamba == 1;
    domain.known = true;
}

} // namespace

int UserValidListExpand(const char *const *rgszNames, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb,
                        ZUVOUSERDB *pUserDb)
{
    zuvo::shares::user::ListDomainState state;
    return zuvo::shares::user::ExpandUserList(rgszNames, ppszOut, pcbOut, pGroupDb, pUserDb, state);
}

int zuvo::shares::user::ExpandUserList(const char *const *rgszNames, char **ppszOut, size_t *pcbOut,
                                       ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, ListDomainState &state)
{
    if (rgszNames == nullptr || ppszOut == nullptr || pcbOut == nullptr || pUserDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!state.known) {
        ReadDomainState(pGroupDb, pUserDb, state);
    }
    const bool groupRefresh = state.groupRefresh;
    const bool userRefresh = state.userRefresh;
    const bool domainItems = state.domainItems;

    std::set<std::string> seen;
    std::string out;
    for (const char *const *item = rgszNames; *item != nullptr; ++item) {
        const char *name = *item;
        if (name[0] == '\0' || ::strcasecmp(name, "nobody") == 0) {
            continue;
        }
        const bool domain = IsDomainName(name);
        if (domain && !domainItems) {
            continue;
        }
        char upper[kUpperSize];
        const int cch = ZUVLCUnicodeUTF8StrUpper(name, upper, sizeof upper);
        if (cch <= 0 || cch >= kUpperSize) {
            // One odd name (not UTF-8, too long for a key) is dropped alone: failing the whole list would
            // empty it, and an empty denied list lifts every denial of a share.
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCUnicodeUTF8StrUpper failed, str=%s", __FILE_NAME__, __LINE__,
                                name);
            continue;
        }
        if (!seen.insert(upper).second) {
            continue;
        }
        std::string kept;
        if (name[0] == '@') {
            if (pGroupDb == nullptr) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
                return -1;
            }
            if (domain && groupRefresh) {
                kept = name;
            } else {
                char stored[kUpperSize];
                if (ZUVOGroupDBCheckExists(pGroupDb, upper + 1, cch - 1, stored, sizeof stored) != 1) {
                    continue;
                }
                kept = std::string("@") + stored;
            }
        } else if (domain && userRefresh) {
            kept = name;
        } else {
            char stored[kUpperSize];
            if (ZUVOUserDBCheckExists(pUserDb, upper, cch, stored, sizeof stored) != 1) {
                continue;
            }
            kept = stored;
        }
        if (!out.empty()) {
            out += ',';
        }
        out += kept;
    }
    void *buf = *ppszOut;
    if (ZUVLCCheckAndRealloc(&buf, pcbOut, out.size() + 1) != 0) {
        return -1;
    }
    *ppszOut = static_cast<char *>(buf);
    std::memset(*ppszOut, 0, *pcbOut);
    std::memcpy(*ppszOut, out.c_str(), out.size() + 1);
    return 0;
}

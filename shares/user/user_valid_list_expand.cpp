// Canonicalises a list of user and group names (NULL-ended array) into the caller's growable buffer: the
// stored form of each existing user, "@" + the stored form of each existing group, in order, without
// repeats (letter case ignored) and without "nobody". Domain items count only on a domain member with the
// file service enabled, and stay as written while the cache's domain entries are due for a refresh.
// Returns 0; -1 with 0x0D00, 0x4000 (a group without a group cache) or the growth's code.
#include <cstring>
#include <optional>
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

// The stored form of an item by its upper-cased form (a group's with its '@'), asked of its cache the first
// time the batch meets it; nullopt when it does not exist. Only a found name or the cache's own "no such name"
// (notFound) is kept for the batch: any other failure (a read that went wrong) says nothing of the name, and
// kept as an absence it would drop the name from every list built after it, a denial among them.
template <typename Ask>
std::optional<std::string> StoredForm(zuvo::shares::user::ListDomainState &state, const char *upper, int notFound,
                                      Ask &&ask)
{
    auto it = state.stored.find(upper);
    if (it != state.stored.end()) {
        return it->second;
    }
    char stored[kUpperSize];
    if (ask(stored, static_cast<int>(sizeof stored))) {
        return state.stored.emplace(upper, stored).first->second;
    }
    if (ZUVLCErrGet() == notFound) {
        state.stored.emplace(upper, std::nullopt);
    }
    return std::nullopt;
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
                const std::optional<std::string> stored =
                    StoredForm(state, upper, ZUVO_ERR_GROUP_NOT_FOUND, [&](char *buf, int cb) {
                        return ZUVOGroupDBCheckExists(pGroupDb, upper + 1, cch - 1, buf, cb) == 1;
                    });
                if (!stored) {
                    continue;
                }
                kept = "@" + *stored;
            }
        } else if (domain && userRefresh) {
            kept = name;
        } else {
            const std::optional<std::string> stored =
                StoredForm(state, upper, ZUVO_ERR_USER_NOT_FOUND,
                           [&](char *buf, int cb) { return ZUVOUserDBCheckExists(pUserDb, upper, cch, buf, cb) == 1; });
            if (!stored) {
                continue;
            }
            kept = *stored;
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

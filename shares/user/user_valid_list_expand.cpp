// Canonicalises a list of user and group names (NULL-ended array) into the caller's growable buffer: the
// stored form of each existing user, "@" + the stored form of each existing group, in order, without
// repeats (letter case ignored) and without "nobody". Domain items count only on a domain member with the
// file service enabled, and stay as written while the cache's domain entries are due for a refresh. An item
// whose lookup could not read its cache stays as written too.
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
// time the batch meets it; nullopt when it does not exist, NULL when the cache could not tell. Only a found name or the
// cache's own "no such name" (notFound) is kept for the batch: any other failure (a read that went wrong) says nothing
// of the name, and kept as an absence it would drop the name from every list built after it, a denial among them.
// The caller keeps such an item as written: the list it builds may be stored for good ("invalid users" rebuilt from
// smb.conf is dumped back), and an item dropped there would lift its denial on that share.
template <typename Ask>
const std::optional<std::string> *StoredForm(zuvo::shares::user::ListDomainState &state, const char *upper,
                                             int notFound, Ask &&ask)
{
    auto it = state.stored.find(upper);
    if (it != state.stored.end()) {
        return &it->second;
    }
    char stored[kUpperSize];
    if (ask(stored, static_cast<int>(sizeof stored))) {
        return &state.stored.emplace(upper, stored).first->second;
    }
    if (ZUVLCErrGet() == notFound) {
        return &state.stored.emplace(upper, std::nullopt).first->second;
    }
    return nullptr;
}

// Whether the upper-cased item came in the list before, remembering it. A short list is searched item by
// item in the batch's room, which keeps its strings from list to list; a long one goes to a set.
bool SeenBefore(zuvo::shares::user::ListDomainState &state, std::set<std::string> &many, const char *upper)
{
    constexpr size_t kShort = 16;
    auto &seen = state.seen;
    if (many.empty() && state.nSeen < kShort) {
        for (size_t i = 0; i < state.nSeen; ++i) {
            if (seen[i] == upper) {
                return true;
            }
        }
        if (state.nSeen == seen.size()) {
            seen.emplace_back();
        }
        seen[state.nSeen++] = upper;
        return false;
    }
    if (many.empty()) {
        many.insert(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(state.nSeen));
    }
    return !many.insert(upper).second;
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
    std::string out;
    size_t n = 0;
    while (rgszNames[n] != nullptr) {
        ++n;
    }
    if (ExpandUserItems(
            n, [&](size_t i) { return rgszNames[i]; }, pGroupDb, pUserDb, state, out) != 0) {
        return -1;
    }
    return CopyUserList(out, ppszOut, pcbOut);
}

int zuvo::shares::user::CopyUserList(const std::string &list, char **ppszOut, size_t *pcbOut)
{
    void *buf = *ppszOut;
    if (ZUVLCCheckAndRealloc(&buf, pcbOut, list.size() + 1) != 0) {
        return -1;
    }
    *ppszOut = static_cast<char *>(buf);
    std::memset(*ppszOut, 0, *pcbOut);
    std::memcpy(*ppszOut, list.c_str(), list.size() + 1);
    return 0;
}

void zuvo::shares::user::BeginUserList(ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, ListDomainState &state)
{
    if (!state.known) {
        ReadDomainState(pGroupDb, pUserDb, state);
    }
    state.nSeen = 0;
}

int zuvo::shares::user::ExpandUserItem(const char *name, ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb,
                                       ListDomainState &state, std::set<std::string> &many, std::string &out)
{
    if (name[0] == '\0' || ::strcasecmp(name, "nobody") == 0) {
        return 0;
    }
    const bool domain = IsDomainName(name);
    if (domain && !state.domainItems) {
        return 0;
    }
    char upper[kUpperSize];
    const int cch = ZUVLCUnicodeUTF8StrUpper(name, upper, sizeof upper);
    if (cch <= 0 || cch >= kUpperSize) {
        // One odd name (not UTF-8, too long for a key) is dropped alone: failing the whole list would
        // empty it, and an empty denied list lifts every denial of a share.
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCUnicodeUTF8StrUpper failed, str=%s", __FILE_NAME__, __LINE__, name);
        return 0;
    }
    if (SeenBefore(state, many, upper)) {
        return 0;
    }
    const char *kept = nullptr;
    const char *prefix = "";
    if (name[0] == '@') {
        if (pGroupDb == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
        if (domain && state.groupRefresh) {
            kept = name;
        } else {
            const std::optional<std::string> *stored =
                StoredForm(state, upper, ZUVO_ERR_GROUP_NOT_FOUND, [&](char *buf, int cb) {
                    return ZUVOGroupDBCheckExists(pGroupDb, upper + 1, cch - 1, buf, cb) == 1;
                });
            if (stored == nullptr) {
                kept = name;
            } else if (!*stored) {
                return 0;
            } else {
                kept = (*stored)->c_str();
                prefix = "@";
            }
        }
    } else if (domain && state.userRefresh) {
        kept = name;
    } else {
        const std::optional<std::string> *stored =
            StoredForm(state, upper, ZUVO_ERR_USER_NOT_FOUND,
                       [&](char *buf, int cb) { return ZUVOUserDBCheckExists(pUserDb, upper, cch, buf, cb) == 1; });
        if (stored == nullptr) {
            kept = name;
        } else if (!*stored) {
            return 0;
        } else {
            kept = (*stored)->c_str();
        }
    }
    if (!out.empty()) {
        out += ',';
    }
    out.append(prefix).append(kept);
    return 0;
}

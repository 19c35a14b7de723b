// Canonicalises a comma-separated list of user and group names (as smb.conf and "/etc/group" hold them) with
// the given caches. Returns 0 with the list in the caller's growable buffer; -1 (0x0D00, or the worker's).
#include <string>
#include <vector>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"

int ZUVOUserGetValidUserList2(const char *szList, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb,
                              ZUVOUSERDB *pUserDb)
{
    zuvo::shares::user::ListDomainState state;
    return zuvo::shares::user::ExpandUserListText(szList, ppszOut, pcbOut, pGroupDb, pUserDb, state);
}

int zuvo::shares::user::ExpandUserListText(const char *szList, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb,
                                           ZUVOUSERDB *pUserDb, ListDomainState &state)
{
    if (szList == nullptr || ppszOut == nullptr || pcbOut == nullptr || pUserDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string out;
    if (ExpandUserListTextInto(szList, false, pGroupDb, pUserDb, state, out) != 0) {
        return -1;
    }
    return CopyUserList(out, ppszOut, pcbOut);
}

int zuvo::shares::user::ExpandUserListTextInto(const char *szList, bool unquote, ZUVOGROUPDB *pGroupDb,
                                               ZUVOUSERDB *pUserDb, ListDomainState &state, std::string &out)
{
    if (szList == nullptr || pUserDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        out.clear();
        return -1;
    }
    // The items are cut out of one copy of the text, in place, in the batch's room.
    std::string &text = state.items;
    std::vector<size_t> &at = state.itemsAt;
    text.assign(szList);
    at.clear();
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',') {
            continue;
        }
        text[i] = '\0';
        if (unquote && i - start >= 2 && text[start] == '"' && text[i - 1] == '"') {
            text[i - 1] = '\0';
            ++start;
        }
        at.push_back(start);
        start = i + 1;
    }
    if (ExpandUserItems(
            at.size(), [&](size_t i) { return text.c_str() + at[i]; }, pGroupDb, pUserDb, state, out) != 0) {
        out.clear();
        return -1;
    }
    return 0;
}

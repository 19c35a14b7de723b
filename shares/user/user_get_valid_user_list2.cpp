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
    // The items are cut out of one copy of the text, in place.
    std::string text(szList);
    std::vector<const char *> names{text.c_str()};
    for (char &c : text) {
        if (c == ',') {
            c = '\0';
            names.push_back(&c + 1);
        }
    }
    names.push_back(nullptr);
    return ExpandUserList(names.data(), ppszOut, pcbOut, pGroupDb, pUserDb, state);
}

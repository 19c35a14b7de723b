// Reads the account of a name: local names from the cache, domain and directory names from the system's
// account lookup. Returns 0 with the record in the caller's block; -1 with the error record set.
#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int ZUVOUserGet(const char *szUserName, ZUVOUSER **ppUser)
{
    ZUVLC_CHECK_ARG_TEXT(szUserName != nullptr, "((void *)0) != szUserName", -1);
    ZUVLC_CHECK_ARG_TEXT(ppUser != nullptr, "NULL != ppUser", -1);
    if (ZUVOUserNameTypeGet(szUserName) == ZUVO_USER_NAME_LOCAL) {
        return UserGetLocal(szUserName, ppUser);
    }
    return UserGetFromSystem(szUserName, ppUser);
}

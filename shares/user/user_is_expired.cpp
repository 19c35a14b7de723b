// Tells whether a user's account has expired. Returns 1 expired, 0 not, -1 when the user cannot be read.
#include "core/internal.h"
#include "zuvoshares/user.h"

int ZUVOUserIsExpired(const char *szName)
{
    ZUVOUSER *user = nullptr;
    if (ZUVOUserGet(szName, &user) != 0) {
        ZUVOUserFree(user);
        return -1;
    }
    const int expired = ZUVOUserCheckExpired(user->expireDay);
    ZUVOUserFree(user);
    return expired;
}

// The kind of a user name: 2 domain (holds '\'), else 8 directory (holds '@'), else 1 local; 0 for NULL.
#include <cstring>

#include "zuvoshares/user.h"

int ZUVOUserNameTypeGet(const char *szName)
{
    if (szName == nullptr) {
        return 0;
    }
    if (std::strchr(szName, '\\') != nullptr) {
        return ZUVO_USER_NAME_DOMAIN;
    }
    if (std::strchr(szName, '@') != nullptr) {
        return ZUVO_USER_NAME_LDAP;
    }
    return ZUVO_USER_NAME_LOCAL;
}

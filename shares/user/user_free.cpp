// Releases a user record; NULL does nothing.
#include <cstdlib>

#include "zuvoshares/user.h"

void ZUVOUserFree(ZUVOUSER *pUser)
{
    std::free(pUser);
}

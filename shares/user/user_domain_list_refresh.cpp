// Asks for a rebuild of the domain user lists of every domain when forced or when the list is stale. Returns
// 0, or -1 when the rebuild was not started.
#include "zuvoservices/domain.h"
#include "zuvoshares/user.h"

int ZUVOUserDomainListRefresh(int fForce)
{
    if (fForce == 0 && ZUVOWinIsFileExpired("/usr/zuvo/etc/private/domain_user") == 0) {
        return 0;
    }
    return ZUVOWinDomainUGListUpdate(0, nullptr) == 0 ? 0 : -1;
}

// Asks for a rebuild of the domain group lists of every domain when forced or when the list is stale.
// Returns 0, or -1 when the rebuild was not started.
#include "zuvoservices/domain.h"
#include "zuvoshares/group.h"

int ZUVOGroupDomainListRefresh(int fForce)
{
    if (fForce == 0 && ZUVOWinIsFileExpired("/usr/zuvo/etc/private/domain_group") == 0) {
        return 0;
    }
    return ZUVOWinDomainUGListUpdate(1, nullptr) == 0 ? 0 : -1;
}

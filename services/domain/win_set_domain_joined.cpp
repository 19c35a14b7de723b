// Records whether the appliance is a domain member ("domainjoined" of the appliance settings); a member also
// gets the domain's administrator groups as smb.conf's admin users. Returns 0; -1 when the setting or the
// administrator groups could not be written.
#include "zuvocore/info.h"
#include "zuvoservices/domain.h"
#include "zuvoshares/user.h"

int ZUVOWinSetDomainJoined(int mode)
{
    if (ZUVLCINFOSetKeyValue("domainjoined", mode != 0 ? "yes" : "no") != 0) {
        return -1;
    }
    if (mode != 0 && ZUVOGroupAddDomainAdminGroup() != 0) {
        return -1;
    }
    return 0;
}

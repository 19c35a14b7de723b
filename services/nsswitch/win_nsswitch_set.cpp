// Points the account lookups at winbind (flag 1: "winbind" and then "ldap") or takes winbind out (flag 0).
// Returns 0; -1 at the first failing change.
#include "services/nsswitch/nsswitch_internal.h"
#include "zuvoservices/domain.h"

int ZUVOWinNsswitchSet(int flag)
{
    return zuvo::services::nsswitch::SetOrder("winbind", "ldap", flag, ZUVOLDAPNssSet);
}

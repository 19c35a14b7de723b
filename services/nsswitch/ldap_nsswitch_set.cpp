// Points the account lookups at the LDAP directory (flag 1: "ldap" and then "winbind") or takes it out
// (flag 0). Returns 0; -1 at the first failing change.
#include "services/nsswitch/nsswitch_internal.h"
#include "zuvoservices/domain.h"

int ZUVOLDAPNsswitchSet(int flag)
{
    return zuvo::services::nsswitch::SetOrder("ldap", "winbind", flag, ZUVOLDAPNssSet);
}

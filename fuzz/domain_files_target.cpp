// The small files of the domain code that the samba tools or an older release wrote: the primary
// controller's address, the workgroup file, the LDAP server list, domain_info, the domain state file, the
// advanced samba options (read, then written back), the name-service switch (one change) and the samba
// password file (the migration step that drops system users).
#include <string>
#include <sys/stat.h>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/domain.h"

int zuvo::fuzz::DomainFiles(const uint8_t *data, size_t size)
{
    for (const char *file :
         {"/usr/zuvo/etc/private/pdc_ip", "/usr/zuvo/etc/private/workgroup", "/usr/zuvo/etc/private/kdc_ip",
          "/usr/zuvo/etc/private/domain_info", "/var/log/winlock.state", "/usr/zuvo/etc/smbinfo.conf",
          "/etc/nsswitch.conf", "/usr/zuvo/etc/private/smbpasswd"}) {
        WriteInput(file, data, size);
    }
    char ip[16];
    ZUVOWinGetPDCIP(ip);
    char workgroup[8];
    WINIReadADSWorkgroup(workgroup, sizeof workgroup);
    char kdc[32];
    ZUVOWinIGetKDCIP(kdc, sizeof kdc);
    char dc[16];
    ZUVOWinDomainDCGet("ads:dc_name", "ads:mtime", dc, sizeof dc);
    ZUVOWinState1Set("WINIWorkgroup", "success");

    ZUVO_WIN_ADV_CONF conf;
    if (ZUVOWinGetAdvConf(&conf) == 0) {
        ZUVOWinSetAdvConf(&conf, 3);
    }
    ZUVOLDAPNssSet("group", "winbind", 1);
    ZUVOLDAPNssSet("passwd", "ldap", 0);
    UpdateSmbPasswdDropSystemUsers();
    return 0;
}

// What the samba tools print for the domain code: the stored winbind account ("net getauthuser"), the name
// table of a controller ("nmblookup -A") and winbind's trust listing ("wbinfo -e", with and without
// "--verbose"), whose verbose form the trusted-domain lookups then read back as trust_domain_info.
#include <sys/stat.h>

#include "fuzz/fuzz_target.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/domain.h"

int zuvo::fuzz::DomainToolOutput(const uint8_t *data, size_t size)
{
    const std::string output = std::string(kWorkDir) + "/tool.out";
    WriteInput(output, data, size);
    ::mkdir("/usr/zuvo", 0755);
    ::mkdir("/usr/zuvo/bin", 0755);
    ::mkdir("/usr/zuvo/etc", 0755);
    ::mkdir("/usr/zuvo/etc/private", 0755);
    for (const char *tool : {"/usr/zuvo/bin/net", "/usr/zuvo/bin/nmblookup", "/usr/zuvo/bin/wbinfo"}) {
        PlaceTool(tool, output);
    }
    char domain[16], user[16], pass[16];
    ZUVOWinGetWbinfoAuthUser(domain, sizeof domain, user, sizeof user, pass, sizeof pass);
    char workgroup[16];
    WINIWorkgroup(workgroup, sizeof workgroup, "10.0.0.1,10.0.0.2:445");

    const std::string defaults = "supporttrustdomain=\"yes\"\n";
    WriteInput("/etc.defaults/zuvoinfo.conf", reinterpret_cast<const uint8_t *>(defaults.data()), defaults.size());
    const std::string smb = "[global]\n\tsecurity=ads\n\tworkgroup=CORP\n\trealm=CORP.EXAMPLE\n";
    WriteInput("/usr/zuvo/etc/smb.conf", reinterpret_cast<const uint8_t *>(smb.data()), smb.size());
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    ZUVOWinGetAllTrustDomain(&list);
    ZUVLCSzListFree(list);
    char name[32];
    ZUVOWinTrustDomainFQDNToName("corp.example", name, sizeof name);
    ZUVOWinTrustDomainNameToFQDN("CORP", name, sizeof name);
    return 0;
}

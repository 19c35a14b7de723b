// A domain's user list as the net tool wrote it, turned into the domain user database.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/domain.h"

int zuvo::fuzz::DomainListFile(const uint8_t *data, size_t size)
{
    static const bool laidOut = [] {
        WriteInput("/etc.defaults/zuvoinfo.conf", reinterpret_cast<const uint8_t *>("supporttrustdomain=\"yes\"\n"),
                   26);
        WriteInput("/usr/zuvo/etc/private/domain_list", reinterpret_cast<const uint8_t *>("CORP\n"), 5);
        return true;
    }();
    (void)laidOut;
    WriteInput("/usr/zuvo/etc/private/domain_user.CORP", data, size);
    ZUVOWinBuildDomainDb(0);
    return 0;
}

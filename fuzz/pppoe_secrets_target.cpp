// The PPPoE settings files as they are read back: the secrets file against a stored user, and the first
// line of the AFP server's settings, which shares its shape of blank-separated words.
#include "fuzz/fuzz_target.h"
#include "zuvoservices/daemon.h"

int zuvo::fuzz::PppoeSecrets(const uint8_t *data, size_t size)
{
    static const char kConf[] = "ETH=eth0\nUSER=dsl\\#user\n";
    WriteInput("/etc/ppp/pppoe.conf", reinterpret_cast<const uint8_t *>(kConf), sizeof kConf - 1);
    WriteInput("/etc/ppp/pap-secrets", data, size);
    ZUVO_PPPOE_CONF conf;
    ZUVOServicePPPoEConfGet(&conf);
    WriteInput("/usr/zuvo/etc/afpd.conf", data, size);
    ZUVOAfpQueryNetwork();
    return 0;
}

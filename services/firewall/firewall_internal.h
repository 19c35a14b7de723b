// Shared internals of the firewall library: the built-in service table and the settings files.
#pragma once

#include <cstring>

#include "zuvocore/file.h"
#include "zuvocore/szlist.h"

namespace zuvo::services::firewall {

inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kDefaultsConf[] = "/etc.defaults/zuvoinfo.conf";
inline constexpr const char kRulesDir[] = "/etc/firewall";

using PortGetter = int (*)(ZUVLSZLIST **ppList);

// The ports of one direction of a built-in service.
struct PortSource {
    bool enabled;
    int protocol;
    const char *fixed; // a comma list of ports, or NULL
    PortGetter getter; // or NULL
};

// One row of the built-in service table.
struct ServiceDef {
    const char *name;
    const char *supportKey; // a feature key of the defaults file, or NULL
    int supported;          // used when there is no support key
    int portForward;
    const char *descKeySection;
    const char *descKey;
    const char *titleKeySection;
    const char *titleKey;
    PortSource src;
    PortSource dst;
};

// The table, ended by a row whose name is NULL.
extern const ServiceDef kServiceTable[];

// Copies text into a field of cb bytes, cut to fit.
inline void CopyField(char *dst, size_t cb, const char *text)
{
    size_t n = text != nullptr ? strnlen(text, cb - 1) : 0;
    if (n != 0) {
        std::memcpy(dst, text, n);
    }
    std::memset(dst + n, 0, cb - n);
}

// Pushes one port text into *ppList, allocating the list first. 0; -1 (logged).
int PushPort(ZUVLSZLIST **ppList, const char *szPort);

} // namespace zuvo::services::firewall

namespace zuvo::services::firewall {

// A key of the settings file into buf: -1 when it cannot be read, 0 when absent (buf empty), else > 0.
inline int ReadSetting(const char *key, char *buf, int cb)
{
    buf[0] = '\0';
    int r = ZUVLCFileGetKeyValue(kInfoConf, key, buf, cb, 0);
    if (r <= 0) {
        buf[0] = '\0';
    }
    return r;
}

// The port of a service that a switch key can turn off (absent counts as on) and a port key names: a list
// with the port while it is on and set, an empty one otherwise. 0; readFailure (no list) when a key cannot
// be read; -1 for a NULL address.
int SwitchedPortGet(const char *switchKey, const char *portKey, int readFailure, ZUVLSZLIST **ppList);

} // namespace zuvo::services::firewall

namespace zuvo::services::firewall {

// The port of a settings key, or dflt when the key is absent; no list when the key cannot be read. 0; -1.
int KeyPortGet(const char *key, const char *dflt, ZUVLSZLIST **ppList);
// A fixed range "lo-hi" (when the getters list ranges). 0; -1.
int RangePortGet(int lo, int hi, ZUVLSZLIST **ppList);

} // namespace zuvo::services::firewall

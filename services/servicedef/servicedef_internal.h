// Shared internals of the service definitions: the directories and files they use, and the small text
// helpers of their parsers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/servicedef.h"

namespace zuvo::services::servicedef {

inline constexpr char kZuvoServicesDir[] = "/usr/zuvo/etc/services.d";
inline constexpr char kLocalServicesDir[] = "/usr/local/etc/services.d";
inline constexpr char kFirewallDir[] = "/etc/firewall";
inline constexpr char kRuleFile[] = "/etc/portforward/rule.conf";
inline constexpr char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr char kRouterTool[] = "/usr/zuvo/sbin/zuvoroutertool";
inline constexpr char kVHostHttp[] = "/usr/zuvo/etc/httpd-vhost.conf-user";
inline constexpr char kVHostHttps[] = "/usr/zuvo/etc/httpd-ssl-vhost.conf-user";

// The text without blanks (space, tab, CR, LF) around it.
std::string_view TrimBlanks(std::string_view text);
// The items of text between the separator, each trimmed; empty items are kept.
std::vector<std::string> SplitTrimmed(std::string_view text, char sep);
// Splits text at the first sep that follows a non-empty part (leading separators are skipped): false when
// there is no non-empty part; *pHasRest tells whether a separator followed it.
bool SplitFirst(std::string_view text, char sep, std::string_view *pFirst, std::string_view *pRest, bool *pHasRest);
// Copies text into a field of cb bytes, cut to fit.
void CopyField(char *dst, size_t cb, std::string_view text);
// The value of leading decimal digits (0 when there are none); values beyond an int are clipped.
long LeadingNumber(std::string_view text);
// True for a service (section) name: not empty, only ASCII letters, digits, '-', '_' and '.'.
bool IsServiceName(std::string_view name);

} // namespace zuvo::services::servicedef

namespace zuvo::services::servicedef {

// One item of a compared port text: a port, or two ports joined by sep, put in upward order. False (with the
// code of the port check, or 0x0D00 for a separator without digits on both sides) for a malformed item.
bool PortItemParse(const std::string &item, char sep, unsigned *pLow, unsigned *pHigh, bool *pRange);
// Puts a collision node (direction 0, both protocols) at the head of *ppList; a single port has last port 0.
int CollisionAdd(unsigned low, unsigned high, bool range, ZUVO_SERVICE_CONF_PORT **ppList);

} // namespace zuvo::services::servicedef

namespace zuvo::services::servicedef {

// Owners of the core's lists and hashes and of the firewall's and the port-range records, so that every
// early return releases them.
struct ListHolder {
    ZUVLSZLIST *p = nullptr;
    ~ListHolder() { ZUVLCSzListFree(p); }
};
struct HashHolder {
    ZUVLSZHASH *p = nullptr;
    ~HashHolder() { ZUVLCSzHashFree(p); }
};
struct ServicesHolder {
    ZUVO_FW_SERVICE *p = nullptr;
    ~ServicesHolder() { ZUVOFirewallServiceListFree(p); }
};
struct RangeHolder {
    ZUVO_PORT_RANGE *p = nullptr;
    ~RangeHolder() { ZUVLPortRangeFree(p); }
};

} // namespace zuvo::services::servicedef

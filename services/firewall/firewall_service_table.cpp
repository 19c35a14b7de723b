// The appliance's own services as the firewall screens offer them, in the order they are listed.
#include "services/firewall/firewall_internal.h"
#include "zuvoservices/firewall.h"

namespace zuvo::services::firewall {

namespace {

// Ties each service name to its texts and to the ports it uses, in one constant table. A port
// source either carries a fixed comma-separated text or points to a getter that supplies the list
// when called, so a port kept in the settings is not frozen here. The small helpers build these
// sources with exactly one of text and getter set, and each row places two sources side by side.
// The last row has a null name, which lets a loop over the table stop without a count.
constexpr PortSource kNone{false, 0, nullptr, nullptr};

// The text is kept as a pointer, not copied, so it must live as long as the table; the string
// literals used below do.
constexpr PortSource Tcp(const char *ports)
{
    return {true, ZUVO_FW_PROTO_TCP, ports, nullptr};
}
constexpr PortSource Udp(const char *ports)
{
    // One source can hold several ports of one protocol: findhostd becomes {true,
    // ZUVO_FW_PROTO_UDP, "1234,9997,9998,9999", nullptr}.
    return {true, ZUVO_FW_PROTO_UDP, ports, nullptr};
}
constexpr PortSource TcpBy(PortGetter getter)
{
    // Only the function's address is stored; nothing is read here. A getter may succeed with an
    // empty list, as ZUVOFirewallWebDavPortGet does while its switch is off, so success does not
    // promise a port.
    return {true, ZUVO_FW_PROTO_TCP, nullptr, getter};
}
constexpr PortSource UdpBy(PortGetter getter)
{
    return {true, ZUVO_FW_PROTO_UDP, nullptr, getter};
}

} // namespace

// Only cifs fills the first of its two sources: UDP 137 there, TCP 137, 138, 139 and 445 in the
// second. nfs spells its source out because each helper covers a single protocol and it needs
// ZUVO_FW_PROTO_BOTH. A new row must go above the closing null row, or a loop that stops at the
// null name misses it.
const ServiceDef kServiceTable[] = {
    {"telnet", nullptr, 1, 1, "firewall", "firewall_service_desc_telnet", "firewall", "firewall_service_opt_telnet",
     kNone, Tcp("23")},
    {"ssh", nullptr, 1, 1, "firewall", "firewall_service_desc_ssh", "firewall", "firewall_service_opt_ssh", kNone,
     Tcp("22")},
    {"wmg", nullptr, 1, 1, "firewall", "firewall_service_desc_kxo_http", "firewall", "firewall_service_opt_kxo_http",
     kNone, TcpBy(ZUVOFirewallAdminPortGet)},
    {"wmg_https", nullptr, 1, 1, "firewall", "firewall_service_desc_kxo_https", "firewall",
     "firewall_service_opt_kxo_https", kNone, TcpBy(ZUVOFirewallSecureAdminPortGet)},
    {"mysql", "supportmysql", 1, 0, "firewall", "firewall_service_desc_mysql", "firewall", "firewall_service_opt_mysql",
     kNone, Tcp("3306")},
    {"netbkp", "netbkp", 1, 1, "firewall", "firewall_service_desc_netbkp", "firewall", "firewall_service_opt_netbkp",
     kNone, Tcp("873")},
    {"ups_server", "supportups", 1, 0, "firewall", "firewall_service_desc_ups", "tree", "leaf_ups", kNone, Tcp("3493")},
    {"findhostd", nullptr, 1, 0, "firewall", "firewall_service_desc_findhostd", "firewall",
     "firewall_service_opt_findhostd", kNone, Udp("1234,9997,9998,9999")},
    {"http", nullptr, 1, 1, "firewall", "firewall_service_desc_http", "firewall", "firewall_service_opt_http", kNone,
     Tcp("80")},
    {"https", nullptr, 1, 1, "firewall", "firewall_service_desc_http", "firewall", "firewall_service_opt_https", kNone,
     Tcp("443")},
    {"http_extra", nullptr, 1, 1, "firewall", "firewall_service_desc_http", "firewall",
     "firewall_service_opt_http_extra", kNone, TcpBy(ZUVOFirewallHttpExtraPortGet)},
    {"webdav_http", nullptr, 1, 1, "tree", "leaf_webdav", "tree", "leaf_webdav", kNone,
     TcpBy(ZUVOFirewallWebDavPortGet)},
    {"webdavs_https", nullptr, 1, 1, "tree", "leaf_webdav", "firewall", "firewall_service_opt_https", kNone,
     TcpBy(ZUVOFirewallWebDavHTTPSPortGet)},
    {"nfs",
     "supportNFS",
     1,
     1,
     "firewall",
     "firewall_service_desc_nfs",
     "tree",
     "leaf_nfs",
     kNone,
     {true, ZUVO_FW_PROTO_BOTH, "111,2049,892", nullptr}},
    {"cifs", nullptr, 1, 1, "firewall", "firewall_service_desc_smb", "firewall", "firewall_service_opt_smb", Udp("137"),
     Tcp("137,138,139,445")},
    {"afp", nullptr, 1, 1, "firewall", "firewall_service_desc_afp", "network", "apple_subject", kNone, Tcp("548")},
    {"ftp", nullptr, 1, 1, "firewall", "firewall_service_desc_ftp", "tree", "leaf_ftp", kNone,
     TcpBy(ZUVOFirewallFtpPortGet)},
    {"snmp", nullptr, 1, 0, "firewall", "firewall_service_desc_snmp", "tree", "leaf_snmp", kNone, Udp("161")},
    {"surveillance_ipcam", nullptr, 1, 0, "firewall", "firewall_service_desc_upnp_msearch", "firewall",
     "firewall_service_opt_upnp_msearch", kNone, UdpBy(ZUVOFirewallIpcamPortGet)},
    {"mfp", "supportMFP", 1, 0, "firewall", "firewall_service_desc_mfp", "firewall", "firewall_service_opt_mfp", kNone,
     TcpBy(ZUVOFirewallMfpPortGet)},
    {"iscsitrg", "support_iscsi_target", 1, 1, "tree", "leaf_iscsitrg", "tree", "leaf_iscsitrg", kNone,
     Tcp("3260,3261")},
    {"bonjour", nullptr, 1, 0, "firewall", "firewall_service_opt_bonjour", "firewall", "firewall_service_desc_bonjour",
     kNone, Udp("5353")},
    {"kt50", "cam_kt", 1, 0, "firewall", "firewall_service_opt_kt50", "firewall", "firewall_service_desc_kt50", kNone,
     Udp("19999")},
    {"lpr", nullptr, 1, 0, "firewall", "firewall_service_desc_lpr", "firewall", "firewall_service_opt_lpr", kNone,
     Tcp("515")},
    {"ipp", nullptr, 1, 0, "firewall", "firewall_service_desc_ipp", "firewall", "firewall_service_opt_ipp", kNone,
     Tcp("631")},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, kNone, kNone},
};

} // namespace zuvo::services::firewall

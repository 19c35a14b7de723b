// The resolver files of the DNS settings.
#pragma once

namespace zuvo::services::net {

inline constexpr char kResolvConf[] = "/etc/resolv.conf";
// The fixed servers, handed from a list change to the next refresh.
inline constexpr char kResolvStatic[] = "/etc/resolv.conf.static";
// The previous resolver file while a refresh replaces it.
inline constexpr char kResolvUpdate[] = "/etc/resolv.conf.update";
inline constexpr char kResolvPppoe[] = "/etc/ppp/resolv.conf.pppoe";
inline constexpr char kResolvDhcp[] = "/etc/dhcpc/resolv.conf";

} // namespace zuvo::services::net

// The kernel's view of the network interfaces, as far as the sandbox appliance lacks it. On the appliance
// every call goes to the kernel. The sandbox has its own network namespace with only a loopback interface, so
// the appliance's Ethernet, VLAN, bond and bridge interfaces are described by stand-in files instead:
//   "/.standin/proc/net/dev"   lines in the kernel's format ("  eth0: <16 counters>"), listed after the
//                              kernel's own interfaces;
//   "/.standin/net/<name>"     one interface the kernel does not have, as key=value lines:
//                                flags=<IFF_* bits, C integer literal>    (SIOCGIFFLAGS)
//                                hwaddr=<six hexadecimal bytes joined by ':'>  (SIOCGIFHWADDR)
//                                addr=<dotted IPv4 address>              (SIOCGIFADDR)
//                                netmask=<dotted netmask>                (SIOCGIFNETMASK)
//                                vlan=<the interface a VLAN interface runs on>  (SIOCGIFVLAN)
//                              a missing key fails its query (EADDRNOTAVAIL; EINVAL for a VLAN query).
// An interface that the kernel knows is always answered by the kernel.
#pragma once

#include <cstdio>

namespace zuvo::platform {

// "/proc/net/dev" opened for reading, with the stand-in interfaces' lines after the kernel's. NULL with errno
// set when the kernel's file cannot be opened.
FILE *FOpenNetDev();
// An interface request on the socket sock: SIOCGIFFLAGS, SIOCGIFHWADDR, SIOCGIFADDR or SIOCGIFNETMASK with a
// struct ifreq, SIOCGIFVLAN with a struct vlan_ioctl_args. Returns what ioctl returns (-1 with errno set).
int NetIfIoctl(int sock, unsigned long request, void *arg);

}  // namespace zuvo::platform

// Shared internals of the network library: the files it reads, the host lock, and the parsers of the
// kernel's and the NetBIOS tool's output (each a function of its own, so that the fuzz targets reach them).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "zuvoservices/net.h"

namespace zuvo::services::net {

inline constexpr char kIfcfgPrefix[] = "/etc/sysconfig/network-scripts/ifcfg-";
inline constexpr char kDhcpcPrefix[] = "/etc/dhcpc/dhcpcd-";
inline constexpr char kNmbLookup[] = "/usr/zuvo/bin/nmblookup";
inline constexpr char kInfoFile[] = "/etc/zuvoinfo.conf";
inline constexpr char kDefaultsFile[] = "/etc.defaults/zuvoinfo.conf";
// Lock file bit of the host name, the interface files and the resolver file.
inline constexpr unsigned kHostLock = 0x100;
// Entries of the process-wide counter array of the interface list.
inline constexpr int kMaxInterfaces = 32;

// True for a name that can be joined to a fixed path prefix without leaving its folder: not empty, no '/',
// and short enough for an interface name.
bool IsPathSafeName(const char *szName);

// The counter lines of a "/proc/net/dev" stream (after its two header lines) into at most nItem entries, in
// file order. Their number; -1 with 0x4000 when the stream cannot be read to its end.
int NetDevParse(FILE *fp, ZUVO_NET_STAT *pStat, int nItem);

// The local port of one line of "/proc/net/tcp" and its companions; false for the header line and for lines
// that do not match.
bool ProcNetPortParse(const char *szLine, unsigned *pPort);

// Calls onAddress with the first word of every line of NetBIOS lookup output that contains name followed by
// '<'; words too long for an address text are passed over. Stops when onAddress returns false.
void NmbOutputParse(std::string_view output, std::string_view name,
                    const std::function<bool(const std::string &)> &onAddress);
// Runs the NetBIOS lookup tool for name (no shell) and gives its standard output; false when it could not run.
bool NmbToolRun(const char *szName, std::string &output);

} // namespace zuvo::services::net

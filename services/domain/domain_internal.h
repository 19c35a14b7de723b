// Shared internals of the domain functions: the files they read and the bounded copy into callers' buffers.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvocore/proc.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace zuvo::services::domain {

inline constexpr const char kSmbConf[] = "/usr/zuvo/etc/smb.conf";
inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kWbinfo[] = "/usr/zuvo/bin/wbinfo";
inline constexpr const char kNet[] = "/usr/zuvo/bin/net";
inline constexpr const char kSmbInfoConf[] = "/usr/zuvo/etc/smbinfo.conf";
inline constexpr const char kDefaultsInfoConf[] = "/etc.defaults/zuvoinfo.conf";
inline constexpr const char kPrivateDir[] = "/usr/zuvo/etc/private";
inline constexpr const char kDomainInfo[] = "/usr/zuvo/etc/private/domain_info";
inline constexpr const char kTrustDomainInfo[] = "/usr/zuvo/etc/private/trust_domain_info";
inline constexpr const char kDomainList[] = "/usr/zuvo/etc/private/domain_list";
inline constexpr const char kPdcIp[] = "/usr/zuvo/etc/private/pdc_ip";
inline constexpr const char kWorkgroupFile[] = "/usr/zuvo/etc/private/workgroup";
inline constexpr const char kStateFile[] = "/var/log/winlock.state";
inline constexpr const char kAdsInfo[] = "/usr/zuvo/etc/private/adsinfo";
inline constexpr const char kKdcIp[] = "/usr/zuvo/etc/private/kdc_ip";
inline constexpr const char kSmbAds[] = "/usr/zuvo/etc/smb.ads";
inline constexpr const char kLastJoinInfo[] = "/usr/zuvo/etc/private/last_join_info";
inline constexpr const char kKrb5Conf[] = "/etc/krb5.conf";
// Lock bits of the core's lock files.
inline constexpr unsigned kSmbLock = 0x40;
inline constexpr unsigned kSettingsLock = 0x800;
// Domain lists and cache entries older than this are refreshed.
inline constexpr long kExpireSeconds = 300;

struct SzHashFree {
    void operator()(ZUVLSZHASH *p) const { ZUVLCSzHashFree(p); }
};
using UniqueSzHash = std::unique_ptr<ZUVLSZHASH, SzHashFree>;
struct SzListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};
using UniqueSzList = std::unique_ptr<ZUVLSZLIST, SzListFree>;

// Zero-fills the buffer and copies at most cbBuf - 1 bytes of text into it.
inline void CopyCut(std::string_view text, char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        return;
    }
    std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
    std::memcpy(szBuf, text.data(), std::min(text.size(), static_cast<size_t>(cbBuf) - 1));
}

// True when samba would read the line after this value in smb.conf as more of it: the value ends in a
// backslash, with blanks after it or not. Samba takes every such value for one that goes on, an even run
// of backslashes included.
inline bool EndsInLineJoin(std::string_view text)
{
    const size_t last = text.find_last_not_of(' ');
    return last != std::string_view::npos && text[last] == '\\';
}

// True when text holds a byte below 0x20 or 0x7F: in a name that goes into smb.conf, krb5.conf or the
// name-service switch it would start a line of settings of its own.
inline bool HasControlChar(const char *text)
{
    for (const char *p = text; p != nullptr && *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
            return true;
        }
    }
    return false;
}

// True when the expiry time lies more than kExpireSeconds before now, or after now.
inline bool Expired(long then, long now)
{
    return then > now || now - then > kExpireSeconds;
}

} // namespace zuvo::services::domain

namespace zuvo::services::domain {

// Runs "wbinfo <option> <argument>" (standard error discarded) and collects its standard output. 0 when it
// ran and exited 0; -1 otherwise.
int RunWbinfo(const char *option, const char *argument, std::string *pOutput);

// Runs the program with the arguments (no shell; argv[0] is the program) and the redirections of pOpt (NULL:
// all "/dev/null"). Its exit status; -1 when it could not be run (ZUVLCProcExecArgvEx's codes).
int RunTool(const char *szProg, std::initializer_list<const char *> args, const ZUVLPROCOPT *pOpt);

// The host of one controller entry without its port: "[v6]" or "[v6]:port" gives "[v6]"; an entry with more
// than one ':' is a bare IPv6 address, given as "[addr]"; otherwise the text before its ':'.
std::string ControllerHost(std::string_view entry);

// The entries of a comma list of servers that may be asked: an entry holding '*' is a placeholder that
// allows discovery, never a server; each is reduced to its host (ControllerHost). Empty entries are left out.
std::vector<std::string> ServerEntries(std::string_view list);

// Reads section szSection of szFile into a new hash. The item count (0 for an absent or empty section) with
// the hash in *pHash; -1 (0x0200 or the reader's code).
int ReadSection(const char *szFile, const char *szSection, UniqueSzHash *pHash);

// 1 when the model offers trusted domains ("supporttrustdomain" of the defaults); else 0 with 0xD900.
int TrustDomainSupported();

} // namespace zuvo::services::domain

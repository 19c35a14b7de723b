// Writes the DHCP server's switch file of one interface and tag and, when enabling, its configuration.
// Returns 1; 0 on failure (the error record set only for a value the server would not accept, 0x0D00).
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/common/shell_value.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/net.h"

using namespace zuvo::services::net;

namespace {

// An interface or a tag is one word that names the files and that the server reads as one item: no ',' (the
// server's item separator, so "gbr,eth0" would serve eth0 too), nothing a shell would read, nothing that
// leads out of "/etc/dhcpd".
bool IsItemName(const char *text, size_t cb)
{
    return std::memchr(text, '\0', cb) != nullptr && IsPathSafeName(text) && zuvo::services::IsShellSafeValue(text) &&
           std::strchr(text, ',') == nullptr;
}

// An address in the plain dotted decimal the server reads: the network library would take "192.168.2.010" for
// .8, and the server refuses the whole file for a part with a leading zero.
bool IsAddress(const char *text, size_t cb)
{
    if (std::memchr(text, '\0', cb) == nullptr || ZUVLNetIsIPAddr(text) != 1) {
        return false;
    }
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '0' && (p == text || p[-1] == '.') && p[1] >= '0' && p[1] <= '9') {
            return false;
        }
    }
    return true;
}

// The two ends of the range lie in one network under the mask, as the server requires of a range.
bool IsRangeInOneNetwork(const ZUVO_NET_DHCP_SERVER &s)
{
    int start[4] = {};
    int end[4] = {};
    int mask[4] = {};
    if (ZUVLNetSepIP(s.szRangeStart, start) != 4 || ZUVLNetSepIP(s.szRangeEnd, end) != 4 ||
        ZUVLNetSepIP(s.szMask, mask) != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if ((start[i] & mask[i]) != (end[i] & mask[i])) {
            return false;
        }
    }
    return true;
}

// A host name: dot-separated labels of letters, digits and inner hyphens, each of 1 to 63 characters, with
// or without the dot that ends a fully qualified name.
bool IsHostName(std::string_view name)
{
    if (name.size() > 1 && name.back() == '.') {
        name.remove_suffix(1);
    }
    if (name.empty() || name.size() > 253) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            label.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") !=
                std::string_view::npos) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

// The domain search list: empty, or host names joined by ','.
bool IsDomainList(const char *text, size_t cb)
{
    if (std::memchr(text, '\0', cb) == nullptr) {
        return false;
    }
    std::string_view list(text);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (!IsHostName(list.substr(0, comma))) {
            return false;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (comma != std::string_view::npos && list.empty()) {
            return false;
        }
    }
    return true;
}

// A switch-off writes only the switch file, whose name the interface and the tag make: a record that is being
// switched off needs no more than those two.
bool IsNamedSwitch(const ZUVO_NET_DHCP_SERVER &s)
{
    return IsItemName(s.szIf, sizeof s.szIf) && IsItemName(s.szTag, sizeof s.szTag);
}

// Every value as the server accepts it: the server refuses the whole file for one value it cannot read (a
// quote, a trailing backslash, a third field in a server, a negative lease, a range across networks), and a
// line break would begin a directive of its own. The mask is brought to plain dotted decimal in the copy that
// is written.
bool IsServerRecord(ZUVO_NET_DHCP_SERVER &s)
{
    return IsNamedSwitch(s) && s.lease >= 0 && IsAddress(s.szRangeStart, sizeof s.szRangeStart) &&
           IsAddress(s.szRangeEnd, sizeof s.szRangeEnd) && IsAddress(s.szRouter, sizeof s.szRouter) &&
           IsAddress(s.szDns1, sizeof s.szDns1) && (s.szDns2[0] == '\0' || IsAddress(s.szDns2, sizeof s.szDns2)) &&
           std::memchr(s.szMask, '\0', sizeof s.szMask) != nullptr && ZUVLNetIsIPMask(s.szMask) == 1 &&
           IsRangeInOneNetwork(s) && IsDomainList(s.szDomainSearch, sizeof s.szDomainSearch);
}

void WriteConf(FILE *fp, const ZUVO_NET_DHCP_SERVER &s)
{
    std::fprintf(fp, "%s=%s\n", "interface", s.szIf);
    std::fprintf(fp, "dhcp-range=set:%s,%s,%s,%s,%d\n", s.szTag, s.szRangeStart, s.szRangeEnd, s.szMask, s.lease);
    std::fprintf(fp, "dhcp-option=tag:%s,%s,%s\n", s.szTag, "option:router", s.szRouter);
    if (s.szDomainSearch[0] != '\0') {
        std::fprintf(fp, "dhcp-option=tag:%s,%s,%s\n", s.szTag, "option:domain-search", s.szDomainSearch);
    }
    if (s.szDns2[0] != '\0') {
        std::fprintf(fp, "dhcp-option=tag:%s,%s,%s,%s\n", s.szTag, "option:dns-server", s.szDns1, s.szDns2);
    } else {
        std::fprintf(fp, "dhcp-option=tag:%s,%s,%s\n", s.szTag, "option:dns-server", s.szDns1);
    }
}

enum class Written { kDone, kNotOpened, kNotWritten };

// Writes a whole file through the core's safe rewrite; a path held by something other than a regular file is
// not replaced.
Written Replace(const char *path, const std::function<void(FILE *)> &write)
{
    struct stat old;
    const bool exists = ::stat(path, &old) == 0;
    zuvo::core::SafeRewrite rewrite;
    if ((exists && !S_ISREG(old.st_mode)) || rewrite.Begin(path, exists ? &old : nullptr) != 0) {
        return Written::kNotOpened;
    }
    write(rewrite.Stream());
    return std::ferror(rewrite.Stream()) == 0 && rewrite.Commit() == 0 ? Written::kDone : Written::kNotWritten;
}

} // namespace

int ZUVLNetSetDHCPServerConfigFiles(const ZUVO_NET_DHCP_SERVER *pServer, int fEnable)
{
    if (pServer == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return 0;
    }
    ZUVO_NET_DHCP_SERVER server = *pServer;
    if (!(fEnable ? IsServerRecord(server) : IsNamedSwitch(server))) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    pServer = &server;
    char info[1024];
    char conf[1024];
    // The checked names are far shorter than the buffers; a name cut short would be another server's file.
    if (static_cast<size_t>(std::snprintf(info, sizeof info, "%s-%s-%s.info", "/etc/dhcpd/dhcpd", pServer->szIf,
                                          pServer->szTag)) >= sizeof info ||
        static_cast<size_t>(std::snprintf(conf, sizeof conf, "%s-%s-%s.conf", "/etc/dhcpd/dhcpd", pServer->szIf,
                                          pServer->szTag)) >= sizeof conf) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (ZUVLCProcExec("/bin/mkdir", "-p", "/etc/dhcpd", nullptr, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to mkdir [%s]", __FILE_NAME__, __LINE__, "/etc/dhcpd");
        return 0;
    }
    // Each file is written beside the old one and renamed over it: the server, or a reader of the switch file,
    // never sees half a file, and a failed write keeps the old one. The configuration goes first, so that a
    // switch file saying "yes" never comes before a whole configuration.
    if (fEnable) {
        const Written w = Replace(conf, [&](FILE *fp) { WriteConf(fp, *pServer); });
        if (w != Written::kDone) {
            zuvo::platform::Log(LOG_ERR,
                                w == Written::kNotOpened ? "%s:%d Failed to open file [%s]."
                                                         : "%s:%d Failed to write file [%s].",
                                __FILE_NAME__, __LINE__, conf);
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set config file of dhcp server [%s].", __FILE_NAME__,
                                __LINE__, pServer->szIf);
            return 0;
        }
    }
    const Written w =
        Replace(info, [&](FILE *fp) { std::fprintf(fp, "%s=\"%s\"\n", "enable", fEnable ? "yes" : "no"); });
    if (w != Written::kDone) {
        zuvo::platform::Log(
            LOG_ERR, w == Written::kNotOpened ? "%s:%d Failed to open file [%s]." : "%s:%d Failed to write file [%s].",
            __FILE_NAME__, __LINE__, info);
        return 0;
    }
    return 1;
}

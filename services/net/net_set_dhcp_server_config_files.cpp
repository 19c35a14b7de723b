// Writes the DHCP server's switch file of one interface and tag and, when enabling, its configuration.
// Returns 1; 0 on failure (the error record is not set).
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/net/net_internal.h"
#include "zuvocore/proc.h"

using namespace zuvo::services::net;

namespace {

// The server reads one directive a line, so no value may begin another line; the interface and the tag
// name the files, so neither may lead out of "/etc/dhcpd".
bool IsSafeRecord(const ZUVO_NET_DHCP_SERVER &s)
{
    auto oneLine = [](const char *text, size_t cb) {
        return std::memchr(text, '\0', cb) != nullptr && std::strpbrk(text, "\r\n") == nullptr;
    };
    return oneLine(s.szRangeStart, sizeof s.szRangeStart) && oneLine(s.szRangeEnd, sizeof s.szRangeEnd) &&
           oneLine(s.szIf, sizeof s.szIf) && oneLine(s.szDomainSearch, sizeof s.szDomainSearch) &&
           oneLine(s.szDns1, sizeof s.szDns1) && oneLine(s.szDns2, sizeof s.szDns2) &&
           oneLine(s.szMask, sizeof s.szMask) && oneLine(s.szRouter, sizeof s.szRouter) &&
           oneLine(s.szTag, sizeof s.szTag) && IsPathSafeName(s.szIf) && IsPathSafeName(s.szTag);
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
    if (pServer == nullptr || !IsSafeRecord(*pServer)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters.", __FILE_NAME__, __LINE__);
        return 0;
    }
    char info[1024];
    char conf[1024];
    std::snprintf(info, sizeof info, "%s-%s-%s.info", "/etc/dhcpd/dhcpd", pServer->szIf, pServer->szTag);
    std::snprintf(conf, sizeof conf, "%s-%s-%s.conf", "/etc/dhcpd/dhcpd", pServer->szIf, pServer->szTag);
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
            zuvo::platform::Log(LOG_ERR, w == Written::kNotOpened ? "%s:%d Failed to open file [%s]."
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
        zuvo::platform::Log(LOG_ERR, w == Written::kNotOpened ? "%s:%d Failed to open file [%s]."
                                                              : "%s:%d Failed to write file [%s].",
                            __FILE_NAME__, __LINE__, info);
        return 0;
    }
    return 1;
}

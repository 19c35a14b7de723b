// The LDAP servers that DNS gave for the domain (kdc_ip, one per line) as one comma-joined text, cut to the
// buffer. Returns 1 when the file held at least one server; -1 (NULL buffer, the file not opened (logged),
// no line).
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinIGetKDCIP(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kKdcIp, "re"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) open %s failed", "ZUVOWinIGetKDCIP", __LINE__, kKdcIp);
        return -1;
    }
    std::string joined;
    char *line = nullptr;
    size_t cb = 0;
    ssize_t n;
    int lines = 0;
    while ((n = ::getline(&line, &cb, fp.get())) > 0) {
        // The line end stays out: every entry is passed on as a server name, with or without its port.
        std::string_view server(line, static_cast<size_t>(n));
        while (!server.empty() && (server.back() == '\n' || server.back() == '\r')) {
            server.remove_suffix(1);
        }
        if (lines++ > 0) {
            joined += ',';
        }
        joined += server;
    }
    std::free(line);
    CopyCut(joined, szBuf, cbBuf);
    return lines > 0 ? 1 : -1;
}

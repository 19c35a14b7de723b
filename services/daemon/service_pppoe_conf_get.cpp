// Reads the PPPoE settings back: the interface and user name from "/etc/ppp/pppoe.conf", the password from
// the line of "/etc/ppp/pap-secrets" that names the same user (a 256-byte name fills szUser and a 32-byte
// password szPassword without a NUL, as the set reads them). Returns 0 (also when no line matched, the
// password then stays empty); -1.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::core;
using zuvo::platform::Log;

namespace {

constexpr const char kPppoeConf[] = "/etc/ppp/pppoe.conf";
constexpr const char kSecrets[] = "/etc/ppp/pap-secrets";

// The stored user name as the set writes it: up to 511 bytes once each '#' is escaped.
constexpr size_t kStoredUserSize = 512;

// A field as the set reads it: a text that fills the whole field stands without a NUL.
void CopyField(const std::string &text, char *dst, size_t cb)
{
    const size_t n = std::min(text.size(), cb);
    std::memcpy(dst, text.data(), n);
    if (n < cb) {
        dst[n] = '\0';
    }
}

} // namespace

int ZUVOServicePPPoEConfGet(ZUVO_PPPOE_CONF *pConf)
{
    if (pConf == nullptr) {
        Log(LOG_ERR, "%s (%d) bad parameter PPPoEConf", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memset(pConf, 0, sizeof *pConf);
    if (ZUVLCFileGetKeyValue(kPppoeConf, "ETH", pConf->szEth, sizeof pConf->szEth, 0) <= 0) {
        Log(LOG_ERR, "%s:%d Failed to get PPPoE ETH setting." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        pConf->szEth[0] = '\0';
        return -1;
    }
    char stored[kStoredUserSize];
    if (ZUVLCFileGetKeyValue(kPppoeConf, "USER", stored, sizeof stored, 0) <= 0 || stored[0] == '\0') {
        return 0;
    }
    UniqueFile fp(std::fopen(kSecrets, "r"));
    if (!fp) {
        Log(LOG_ERR, "%s (%d) Failed to open %s", __FILE_NAME__, __LINE__, kSecrets);
        return -1;
    }
    // The secrets line holds the stored name and the quoted password: no fixed buffer holds every line.
    struct LineBuffer {
        char *p = nullptr;
        size_t cb = 0;
        ~LineBuffer() { std::free(p); }
    } buf;
    while (::getline(&buf.p, &buf.cb, fp.get()) >= 0) {
        char *line = buf.p;
        if (line[0] == '#') {
            continue;
        }
        char *start = line + std::strspn(line, "*");
        char *star = std::strchr(start, '*');
        if (*start == '\0' || star == nullptr) {
            continue;
        }
        *star = '\0';
        ZUVLCStrTrimSpace(start, nullptr);
        if (std::strcmp(start, stored) != 0) {
            continue;
        }
        std::string user;
        for (const char *p = stored; *p != '\0'; ++p) {
            if (!(p[0] == '\\' && p[1] == '#')) {
                user += *p;
            }
        }
        CopyField(user, pConf->szUser, sizeof pConf->szUser);
        char *rest = star + 1;
        const bool quoted = rest[std::strspn(rest, " \t")] == '"';
        ZUVLCStrTrimSpace(rest, nullptr);
        // A quoted secret is written with '\\' and '"' escaped, as pppd reads it.
        std::string password;
        for (const char *p = rest; *p != '\0'; ++p) {
            if (quoted && p[0] == '\\' && p[1] != '\0') {
                ++p;
            }
            password += *p;
        }
        CopyField(password, pConf->szPassword, sizeof pConf->szPassword);
        break;
    }
    return 0;
}

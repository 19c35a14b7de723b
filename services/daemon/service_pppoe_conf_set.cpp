// Stores the PPPoE settings: the interface and user name in "/etc/ppp/pppoe.conf", the user name and the
// password in "/etc/ppp/pap-secrets", which pppd reads in the clear and which therefore is root's alone.
// Every '#' of the user name gets a backslash, since both files treat '#' as the start of a comment; the
// password is written in double quotes, since pppd splits a secret at blanks. The secrets are written first
// and put in place only once both keys are stored, so a failed step never pairs a new user with an old
// password; when they cannot be put in place, both keys go back. Returns 0; -1 with 0x0D00 for a value the
// start-up script could not source as one word, 0x2800 when the secrets could not be put in place (the files
// stay as they were).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/common/shell_value.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::core;
using zuvo::platform::Log;

namespace {

constexpr const char kPppoeConf[] = "/etc/ppp/pppoe.conf";
constexpr const char kSecrets[] = "/etc/ppp/pap-secrets";
constexpr const char kSecretsTmp[] = "/etc/ppp/pap-secrets.tmp";
// The escaped user name is kept within a 512-byte buffer.
constexpr size_t kMaxEscapedUser = 511;

// A line break would end the key line or the secrets line early and let the rest be read as settings.
bool OneLine(const char *text, size_t cb)
{
    return std::strpbrk(std::string(text, ::strnlen(text, cb)).c_str(), "\r\n") == nullptr;
}

std::string Quoted(const char *text)
{
    std::string out = "\"";
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '"') {
            out += '\\';
        }
        out += *p;
    }
    return out + '"';
}

// Writes the secrets line under the temporary name; the caller renames it. 0; -1 (nothing left behind).
int WriteSecrets(const std::string &user, const char *password)
{
    // A file planted under the temporary name (a link, another mode) must not receive the password.
    ::unlink(kSecretsTmp);
    UniqueFd fd(::open(kSecretsTmp, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd || ::fchmod(fd.get(), 0600) != 0) {
        Log(LOG_ERR, "%s (%d) Failed to open tmp file to write PPPoE setting (%s)", __FILE_NAME__, __LINE__,
            std::strerror(errno));
        return -1;
    }
    UniqueFile fp(::fdopen(fd.get(), "w"));
    if (!fp) {
        Log(LOG_ERR, "%s (%d) Failed to open tmp file to write PPPoE setting (%s)", __FILE_NAME__, __LINE__,
            std::strerror(errno));
        ::unlink(kSecretsTmp);
        return -1;
    }
    fd.release();
    bool ok = true;
    if (std::fprintf(fp.get(), "%s\t*\t%s\n", user.c_str(), Quoted(password).c_str()) < 0) {
        Log(LOG_ERR, "%s (%d) Failed to write PPPoE setting (%s)", __FILE_NAME__, __LINE__, std::strerror(errno));
        ok = false;
    } else if (std::fflush(fp.get()) != 0 || ::fsync(::fileno(fp.get())) != 0) {
        Log(LOG_ERR, "%s (%d) Failed to fflush PPPoE setting.(%s)", __FILE_NAME__, __LINE__, std::strerror(errno));
        ok = false;
    }
    if (CloseFile(fp) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(kSecretsTmp);
        return -1;
    }
    return 0;
}

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const char *path)
{
    UniqueFile fp(std::fopen(path, "re"));
    if (!fp) {
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp.get())) > 0) {
        text.append(buf, n);
    }
    if (std::ferror(fp.get())) {
        return std::nullopt;
    }
    return text;
}

// Puts the settings file back as it was before this call changed it: its old content, or no file.
void PutBack(const std::optional<std::string> &before, const struct stat &old)
{
    if (!before) {
        ::unlink(kPppoeConf);
        return;
    }
    SafeRewrite rewrite;
    if (rewrite.Begin(kPppoeConf, &old) != 0 || rewrite.Write(*before) != 0 || rewrite.Commit() != 0) {
        Log(LOG_ERR, "%s (%d) Failed to edit %s", __FILE_NAME__, __LINE__, kPppoeConf);
    }
}

} // namespace

int ZUVOServicePPPoEConfSet(const ZUVO_PPPOE_CONF *pConf)
{
    if (pConf == nullptr || !OneLine(pConf->szPassword, sizeof pConf->szPassword)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string eth(pConf->szEth, ::strnlen(pConf->szEth, sizeof pConf->szEth));
    const std::string rawUser(pConf->szUser, ::strnlen(pConf->szUser, sizeof pConf->szUser));
    // pppoe.conf is sourced by the dial script as root: a blank, "$( )" or ';' in a value would run a command.
    if (!zuvo::services::IsShellSafeValue(eth) || !zuvo::services::IsShellSafeValue(rawUser)) {
        Log(LOG_ERR, "%s (%d) Bad PPPoE interface or user name", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The name is cut before it is escaped, at a whole character: a cut between a backslash and its '#' would
    // leave a trailing backslash, which the dial script's shell reads as a line continuation.
    std::string user;
    for (const char c : rawUser) {
        const size_t piece = c == '#' ? 2 : 1;
        if (user.size() + piece > kMaxEscapedUser) {
            break;
        }
        if (c == '#') {
            user += '\\';
        }
        user += c;
    }
    const std::string password(pConf->szPassword, ::strnlen(pConf->szPassword, sizeof pConf->szPassword));
    if (WriteSecrets(user, password.c_str()) != 0) {
        return -1;
    }
    // The settings file as it was, so that both keys go back when the secrets cannot follow them.
    std::optional<std::string> before;
    struct stat old {};
    if (::stat(kPppoeConf, &old) == 0) {
        before = ReadWhole(kPppoeConf);
        if (!before) {
            Log(LOG_ERR, "%s (%d) Failed to edit %s", __FILE_NAME__, __LINE__, kPppoeConf);
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            ::unlink(kSecretsTmp);
            return -1;
        }
    }
    if (ZUVLCFileSetKeyValue(kPppoeConf, "ETH", eth.c_str(), "%s=%s\n") < 0 ||
        ZUVLCFileSetKeyValue(kPppoeConf, "USER", user.c_str(), "%s=%s\n") < 0) {
        Log(LOG_ERR, "%s (%d) Failed to edit %s", __FILE_NAME__, __LINE__, kPppoeConf);
        ::unlink(kSecretsTmp);
        PutBack(before, old);
        return -1;
    }
    if (::rename(kSecretsTmp, kSecrets) != 0) {
        Log(LOG_ERR, "%s (%d) Failed to rename %s to %s (%s)", __FILE_NAME__, __LINE__, kSecretsTmp, kSecrets,
            std::strerror(errno));
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        ::unlink(kSecretsTmp);
        PutBack(before, old);
        return -1;
    }
    ::chmod(kSecrets, 0600);
    return 0;
}

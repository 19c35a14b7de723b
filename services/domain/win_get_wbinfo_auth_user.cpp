// Reads back the account winbind authenticates with: the first line of "net getauthuser", of the form
// DOMAIN\account%password, split at the first backslash, the '%' after it and the line end. Each piece must
// be shorter than its buffer; a piece the line lacks leaves its buffer as it was. Returns 0; -1 (bad
// buffers, the tool not started, no output, a piece too long), each logged.
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

// The collected output holds the password: it is wiped before it is freed.
struct WipedOutput {
    char *text = nullptr;
    size_t cb = 0;
    ~WipedOutput()
    {
        if (text != nullptr) {
            explicit_bzero(text, cb);
            std::free(text);
        }
    }
};

bool Put(std::string_view piece, char *szBuf, int cbBuf, const char *szTooLong)
{
    if (piece.size() >= static_cast<size_t>(cbBuf)) {
        Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, szTooLong);
        return false;
    }
    std::memcpy(szBuf, piece.data(), piece.size());
    szBuf[piece.size()] = '\0';
    return true;
}

} // namespace

int ZUVOWinGetWbinfoAuthUser(char *szDomain, int cbDomain, char *szUser, int cbUser, char *szPass, int cbPass)
{
    if (szDomain == nullptr || szUser == nullptr || szPass == nullptr || cbDomain <= 0 || cbUser <= 0 || cbPass <= 0) {
        Log(LOG_ERR, "%s:%d get auth user parameter fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    char *argv[] = {const_cast<char *>(kNet), const_cast<char *>("getauthuser"), nullptr};
    WipedOutput out;
    ZUVLPROCOPT opt{};
    opt.pszOutput = &out.text;
    opt.pcbOutput = &out.cb;
    if (ZUVLCProcExecArgvEx(kNet, argv, &opt) < 0) {
        Log(LOG_ERR, "%s:%d get auth user fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string_view line(out.text != nullptr ? out.text : "");
    line = line.substr(0, line.find('\n'));
    if (line.empty()) {
        Log(LOG_ERR, "%s:%d verify auth user fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    const size_t slash = line.find('\\');
    if (slash == std::string_view::npos) {
        return 0;
    }
    if (!Put(line.substr(0, slash), szDomain, cbDomain, "get auth user, domain buffer size not enough")) {
        return -1;
    }
    const std::string_view rest = line.substr(slash + 1);
    const size_t percent = rest.find('%');
    if (!Put(rest.substr(0, percent), szUser, cbUser, "get auth user, user buffer size not enough")) {
        return -1;
    }
    if (percent != std::string_view::npos &&
        !Put(rest.substr(percent + 1), szPass, cbPass, "get auth user, pass buffer size not enough")) {
        return -1;
    }
    return 0;
}

// Removes the per-domain list files of a kind whose domain is no longer listed, and the outputs of ended builds.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

#include "services/domain/domain_list_internal.h"
#include "zuvocore/unicode.h"

namespace zuvo::services::domain {

namespace {

// The upper-cased domain name, or "" when it cannot be one of a list's file name.
std::string ListName(const char *name)
{
    char upper[128];
    const int len = name != nullptr ? ZUVLCUnicodeUTF8StrUpper(name, upper, sizeof upper) : -1;
    return len > 0 && len < static_cast<int>(sizeof upper) && IsListFileName(upper) ? upper : "";
}

// "tmp.<DOMAIN>.<pid>" of a build whose process is gone.
bool IsEndedOutput(std::string_view rest)
{
    constexpr std::string_view kTmp = "tmp.";
    const size_t dot = rest.rfind('.');
    if (rest.substr(0, kTmp.size()) != kTmp || dot == std::string_view::npos || dot <= kTmp.size()) {
        return false;
    }
    const std::string_view digits = rest.substr(dot + 1);
    unsigned pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid < 2 || pid > 0x7fffffff) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

void RemoveUnlistedLists(const ListKind &k, const ZUVLSZLIST *pDomains)
{
    std::set<std::string> keep;
    for (int i = 0; pDomains != nullptr && i < pDomains->nItem; ++i) {
        const std::string name = ListName(ZUVLCSzListGet(pDomains, i));
        if (!name.empty()) {
            keep.insert(name);
        }
    }
    const std::string prefix = std::string(k.prefix) + ".";
    DIR *dir = ::opendir(kPrivateDir);
    if (dir == nullptr) {
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        // A list is filed under the upper-cased domain, so a name in other letters ("bak") is no list.
        const bool unlisted = ListName(rest.c_str()) == rest && keep.count(rest) == 0;
        if (unlisted || IsEndedOutput(rest)) {
            ::unlink((std::string(kPrivateDir) + "/" + name).c_str());
        }
    }
    ::closedir(dir);
}

} // namespace zuvo::services::domain

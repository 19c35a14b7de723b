// Removes the per-domain list files of a kind whose domain is no longer listed.
#include <dirent.h>
#include <set>
#include <string>
#include <unistd.h>

#include "services/domain/domain_list_internal.h"
#include "zuvocore/unicode.h"

namespace zuvo::services::domain {

void RemoveUnlistedLists(const ListKind &k, const ZUVLSZLIST *pDomains)
{
    std::set<std::string> keep;
    for (int i = 0; pDomains != nullptr && i < pDomains->nItem; ++i) {
        char upper[128];
        const char *name = ZUVLCSzListGet(pDomains, i);
        const int len = name != nullptr ? ZUVLCUnicodeUTF8StrUpper(name, upper, sizeof upper) : -1;
        if (len > 0 && len < static_cast<int>(sizeof upper)) {
            keep.insert(upper);
        }
    }
    const std::string prefix = std::string(k.prefix) + ".";
    DIR *dir = ::opendir(kPrivateDir);
    if (dir == nullptr) {
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && keep.count(name.substr(prefix.size())) == 0) {
            ::unlink((std::string(kPrivateDir) + "/" + name).c_str());
        }
    }
    ::closedir(dir);
}

} // namespace zuvo::services::domain

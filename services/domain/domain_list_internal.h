// Shared internals of the domain user and group lists: the files of each kind and the removal of a kind's
// files by name prefix.
#pragma once

#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "services/domain/domain_internal.h"

namespace zuvo::services::domain {

struct ListKind {
    const char *list;     // per-domain lists: list + "." + DOMAIN
    const char *tmpList;  // a child's output: tmpList + "." + DOMAIN + "." + pid
    const char *database; // the SQLite database of the kind
    const char *pidFile;  // present while a build of the kind runs
    const char *prefix;   // names of every file of the kind in kPrivateDir
    const char *word;     // "user" or "group" in log lines
};

inline constexpr ListKind kListKinds[2] = {
    {"/usr/zuvo/etc/private/domain_user", "/usr/zuvo/etc/private/domain_user.tmp",
     "/usr/zuvo/etc/private/.db.domain_user", "/tmp/domain_user.pid", "domain_user", "user"},
    {"/usr/zuvo/etc/private/domain_group", "/usr/zuvo/etc/private/domain_group.tmp",
     "/usr/zuvo/etc/private/.db.domain_group", "/tmp/domain_group.pid", "domain_group", "group"},
};

// The pid of a running list build from its pid file: only a root-owned regular file naming a live process
// above 1 that leads its own process group (as every builder does) counts; anything else is removed, since
// the join signals the pid's whole group. The pid, or 0 when the file does not count.
pid_t BuilderPidFileGet(const char *path);

// Removes the kind's per-domain lists ("<prefix>.<DOMAIN>", the domain upper-cased) whose domain is not in
// pDomains, and the outputs ("<prefix>.tmp.<DOMAIN>.<pid>") of builds that no longer run. Any other name that
// shares the prefix (the join's ".bak" copies) is not a build's to remove. Called while the build still holds
// its pid file, so no later build's output is taken for a leftover.
void RemoveUnlistedLists(const ListKind &k, const ZUVLSZLIST *pDomains);

// The body of WINIDomainUGListBuild; with fRemoveUnlisted (a full refresh) it ends with RemoveUnlistedLists.
int DomainUGListBuild(int kind, ZUVLSZLIST **ppList, bool fRemoveUnlisted);

// A domain name that may be joined to a list's file name: not empty, no '/', no "..".
inline bool IsListFileName(const char *name)
{
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

// Most domains one build asks for.
inline constexpr int kMaxListDomains = 2048;

// Removes every regular file or link of kPrivateDir whose name begins with prefix (what "rm <dir>/<prefix>*"
// removes, without a shell).
inline void RemoveByPrefix(const char *prefix)
{
    DIR *dir = ::opendir(kPrivateDir);
    if (dir == nullptr) {
        return;
    }
    const size_t len = std::strlen(prefix);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix, len) == 0) {
            ::unlink((std::string(kPrivateDir) + "/" + entry->d_name).c_str());
        }
    }
    ::closedir(dir);
}

} // namespace zuvo::services::domain

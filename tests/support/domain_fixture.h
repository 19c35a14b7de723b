// Fixture helpers for the Windows-domain functions: smb.conf [global], the file-service switch, a winbind
// that answers through the wbinfo stand-in, and the domain user database in SQLite.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace zuvo::test {

// Writes "/usr/zuvo/etc/smb.conf" holding [global] with the given keys (empty values are left out) and then
// the text of extra.
void WriteSmbGlobal(const std::string &security, const std::string &workgroup, const std::string &realm = "",
                    const std::string &extra = "");
// Sets runsamba of "/etc/zuvoinfo.conf" to "yes" or "no".
void SetSambaEnabled(bool enabled);

// A winbind that knows these domains (name to SID) and SIDs (SID to "DOMAIN\name type"): installs the
// wbinfo stand-in and writes "/var/run/winbindd.pid".
void StartWinbind(const std::map<std::string, std::string> &domainSids,
                  const std::map<std::string, std::string> &sidNames);
// Installs the wbinfo stand-in with no winbind behind it (every query fails) and no pid file.
void StopWinbind();

// Writes "/usr/zuvo/etc/private/.db.domain_user" with one table per domain holding the qualified names
// (DOMAIN\name) as the domain code stores them.
void WriteDomainUserDb(const std::map<std::string, std::vector<std::string>> &domainUsers);

// A process that stands for a running domain list build: it leads its own process group, as a builder does.
// EndFakeListBuilder kills and reaps it.
pid_t StartFakeListBuilder();
void EndFakeListBuilder(pid_t pid);

} // namespace zuvo::test

/*
 * Lays out what domain code finds on an appliance: the Samba configuration, the file-service
 * switch, answers for wbinfo, a SQLite database of domain users and a process posing as a list
 * builder. The winbind part is plain files: one per domain and one per SID under a shared folder,
 * plus a pid file. Setup steps that fail in SQLite or in setting the switch abort the whole test
 * program instead of failing one test.
 */
#include "tests/support/domain_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"
#include "zuvocore/file.h"

namespace zuvo::test {

void WriteSmbGlobal(const std::string &security, const std::string &workgroup, const std::string &realm,
                    const std::string &extra)
{
    std::string text = "[global]\n";
    const std::pair<const char *, const std::string *> keys[] = {
        {"security", &security}, {"workgroup", &workgroup}, {"realm", &realm}};
    for (const auto &[key, value] : keys) {
        if (!value->empty()) {
            text += std::string("\t") + key + "=" + *value + "\n";
        }
    }
    WriteFile("/usr/zuvo/etc/smb.conf", text + extra);
}

void SetSambaEnabled(bool enabled)
{
    if (ZUVLCFileSetKeyValue("/etc/zuvoinfo.conf", "runsamba", enabled ? "yes" : "no", "%s=\"%s\"\n") != 1) {
        std::fprintf(stderr, "cannot set runsamba\n");
        std::abort();
    }
}

void StartWinbind(const std::map<std::string, std::string> &domainSids,
                  const std::map<std::string, std::string> &sidNames)
{
    // Has to run first: it installs the tool, but also deletes the answers and the pid file of an
    // earlier call, and would delete the new ones if it came later.
    StopWinbind();
    for (const auto &[domain, sid] : domainSids) {
        WriteFile("/.standin/wbinfo/domain." + domain,
                  "Name              : " + domain + "\nAlt_Name          : " + domain +
                      ".example\nSID               : " + sid + "\nActive Directory  : Yes\n");
    }
    for (const auto &[sid, name] : sidNames) {
        WriteFile("/.standin/wbinfo/sid." + sid, name + "\n");
    }
    WriteFile("/var/run/winbindd.pid", "4242\n");
}

void StopWinbind()
{
    InstallScriptTool("/usr/zuvo/bin/wbinfo", "exec '" + BuiltProgram("tests/wbinfo_standin") + "' \"$@\"");
    for (const std::string &name : ListDir("/.standin/wbinfo")) {
        ::unlink(("/.standin/wbinfo/" + name).c_str());
    }
    ::unlink("/var/run/winbindd.pid");
}

void WriteDomainUserDb(const std::map<std::string, std::vector<std::string>> &domainUsers)
{
    const char *path = "/usr/zuvo/etc/private/.db.domain_user";
    ::unlink(path);
    // SQLite creates a missing database file but not a missing folder, so a file is put into the
    // folder before the open.
    WriteFile("/usr/zuvo/etc/private/.keep", "");
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open %s: %s\n", path, sqlite3_errmsg(db));
        std::abort();
    }
    // Takes ownership of a string made by sqlite3_mprintf and frees it after use. A null string
    // means that the allocation failed, and aborts like an SQL error.
    auto exec = [&](char *sql) {
        char *err = nullptr;
        if (sql == nullptr || sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sql: %s\n", err ? err : "no memory");
            std::abort();
        }
        sqlite3_free(sql);
    };
    for (const auto &[domain, names] : domainUsers) {
        // One transaction per domain spares SQLite a separate commit for each inserted name.
        exec(sqlite3_mprintf("BEGIN TRANSACTION;"));
        exec(sqlite3_mprintf("CREATE TABLE %Q(Id INTEGER PRIMARY KEY,Name VARCHAR(20) COLLATE NOCASE);",
                             domain.c_str()));
        for (const std::string &name : names) {
            exec(sqlite3_mprintf("INSERT INTO %Q ('Id', 'Name') VALUES (null, %Q);", domain.c_str(), name.c_str()));
        }
        exec(sqlite3_mprintf("CREATE INDEX %Q on %Q('Name');", (domain + "_Index").c_str(), domain.c_str()));
        exec(sqlite3_mprintf("COMMIT;"));
    }
    sqlite3_close(db);
}

pid_t StartFakeListBuilder()
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Parent and child both set the group, because either may run first after the fork. Once
        // the parent's call is done, the group exists and the caller can signal it.
        setpgid(0, 0);
        pause();
        _exit(0);
    }
    setpgid(pid, pid);
    return pid;
}

void EndFakeListBuilder(pid_t pid)
{
    // Reaping matters as much as the kill: until waitpid collects it, the dead child remains a
    // zombie whose pid still appears to exist. The pid must be a child of this process.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace zuvo::test

// The body of the domain list worker: one child per domain fetches that domain's user or group names with the
// net tool into a file named by the domain and the worker's pid; once all children are done the finished
// lists of the children that exited 0 replace the old ones and the kind's database is rebuilt. Returns 0; -1 (0x0D00,
// 0xD900, another build runs, the workgroup unreadable, the database build failed). The kind's pid file marks the build
// while it runs and is removed on every way out.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "services/domain/domain_list_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

// One net command: mode, object words, then the rest.
struct Query {
    std::string mode;
    std::vector<std::string> object;
};

// Runs "net <mode> <object...> <tail...>" with standard output into szOut (standard error discarded) and the
// secret, when given, on standard input. The exit status, or -1.
int RunNet(const Query &q, const std::vector<std::string> &tail, const char *szOut, const char *szSecret)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(kNet));
    argv.push_back(const_cast<char *>(q.mode.c_str()));
    for (const std::string &word : q.object) {
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    for (const std::string &arg : tail) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    opt.szStdout = szOut;
    opt.szInput = szSecret;
    return ZUVLCProcExecArgvEx(kNet, argv.data(), &opt);
}

// Success of a list query: exit 0 and a non-empty output.
bool Fetched(const Query &q, const std::vector<std::string> &tail, const char *szOut, const char *szSecret)
{
    return RunNet(q, tail, szOut, szSecret) == 0 && WINIFileIsNonEmpty(szOut) == 0;
}

std::string Join(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

std::string GlobalValue(const ZUVLSZHASH *pHash, const char *key)
{
    const char *value = pHash != nullptr ? ZUVLCSzHashGetValue(pHash, key) : nullptr;
    return value != nullptr ? value : "";
}

// The joined domain, asked of its controllers with the stored administrator account and then with the
// machine account. 0 when a query produced a list; 1 otherwise.
int QueryJoinedDomain(int kind, const char *szOut)
{
    UniqueSzHash global;
    ReadSection(kSmbConf, "global", &global);
    const std::string passwordServer = GlobalValue(global.get(), "password server");
    const bool nt4Enum = [] {
        ZUVO_WIN_ADV_CONF conf{};
        return ZUVOWinGetAdvConf(&conf) == 0 && conf.blEnableNt4Enum != 0;
    }();
    const std::vector<std::string> groupRpc = {"group", "list", "global", "local"};
    Query q;
    std::string servers;
    std::vector<std::string> extra;
    if (ZUVOWinIsADSSecurity() != 1) {
        q.mode = "rpc";
        if (!passwordServer.empty() && passwordServer.find('*') == std::string::npos) {
            servers = passwordServer;
            q.object = {kind == 0 ? "user" : "group"};
        } else {
            q.object = kind == 0 ? std::vector<std::string>{"user"} : groupRpc;
            char pdc[64] = {};
            servers = ZUVOWinGetPDCIP(pdc) == 1 ? pdc : passwordServer;
        }
    } else {
        if (!nt4Enum) {
            q.mode = "ads";
            q.object = {kind == 0 ? "user" : "group"};
        } else {
            q.mode = "rpc";
            q.object = kind == 0 ? std::vector<std::string>{"user"} : groupRpc;
            const std::string realm = GlobalValue(global.get(), "realm");
            if (!realm.empty()) {
                extra = {"-S", realm};
            }
        }
        servers = passwordServer;
        if (servers.empty()) {
            char kdc[128] = {};
            if (ZUVOWinIGetKDCIP(kdc, sizeof kdc) == 1) {
                servers = kdc;
            } else {
                Log(LOG_ERR, "%s:%d query domain user/group fail using kdc ip=%s", __FILE_NAME__, __LINE__, kdc);
            }
        }
    }
    char domain[256] = {};
    char user[256] = {};
    char pass[256] = {};
    const bool haveAccount = ZUVOWinGetWbinfoAuthUser(domain, sizeof domain, user, sizeof user, pass, sizeof pass) == 0;
    const std::string object = Join(q.object);
    for (const std::string &server : ServerEntries(servers)) {
        if (haveAccount && Fetched(q, {"-S", server, "-U", user}, szOut, pass)) {
            return 0;
        }
        Log(LOG_ERR, "%s:%d Failed to get %s %s from DC ip %s with domain admin account.", __FILE_NAME__, __LINE__,
            q.mode.c_str(), object.c_str(), server.c_str());
        if (Fetched(q, {"-S", server, "-P"}, szOut, nullptr)) {
            return 0;
        }
        Log(LOG_ERR, "%s:%d Failed to get %s %s from DC ip %s with machine account.", __FILE_NAME__, __LINE__,
            q.mode.c_str(), object.c_str(), server.c_str());
    }
    std::vector<std::string> withAccount = {"-U", user};
    withAccount.insert(withAccount.end(), extra.begin(), extra.end());
    if (haveAccount && Fetched(q, withAccount, szOut, pass)) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d Failed to get %s %s with domain admin account.", __FILE_NAME__, __LINE__, q.mode.c_str(),
        object.c_str());
    std::vector<std::string> machine = {"-P"};
    machine.insert(machine.end(), extra.begin(), extra.end());
    if (Fetched(q, machine, szOut, nullptr)) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d Failed to get %s %s with machine account.", __FILE_NAME__, __LINE__, q.mode.c_str(),
        object.c_str());
    return 1;
}

// A trusted domain, by its DNS name and the machine account: five tries three seconds apart.
int QueryTrustedDomain(const Query &q, const std::string &fqdn, const char *szOut)
{
    std::vector<std::string> tail = {"-S", fqdn, "-P"};
    const std::string command = std::string(kNet) + " " + q.mode + " " + Join(q.object) + " -S " + fqdn + " -P";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int status = RunNet(q, tail, szOut, nullptr);
        if (status != 0) {
            Log(LOG_ERR, "%s:%d Failed to system(%s).", __FILE_NAME__, __LINE__, command.c_str());
        } else if (WINIFileIsNonEmpty(szOut) != 0) {
            Log(LOG_ERR, "%s:%d get domain user or group fail, get empty list", __FILE_NAME__, __LINE__);
        } else {
            return 0;
        }
        zuvo::platform::Sleep(3);
    }
    return 1;
}

// Claims the pid file: the pid goes to a private file first and is linked to the path only when complete, so
// no other process ever sees the name without its content (an empty file would pass for a crashed build's
// and be removed), and link() fails when any file or link stands at the path, so of two builders started
// together only one claims it and a link planted in /tmp is never followed. 0 when claimed; 1 when the path
// is taken; -1.
int ClaimPidFile(const char *path)
{
    const std::string staged = std::string(path) + "." + std::to_string(::getpid());
    // Whatever another user left under this name is not the pid file's content.
    ::unlink(staged.c_str());
    const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    char text[32];
    const int len = std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(::getpid()));
    const bool written = ::write(fd, text, len) == len;
    if (::close(fd) != 0 || !written) {
        ::unlink(staged.c_str());
        return -1;
    }
    const int linked = ::link(staged.c_str(), path) == 0 ? 0 : errno == EEXIST ? 1 : -1;
    ::unlink(staged.c_str());
    if (linked == 0) {
        zuvo::platform::RacePoint(zuvo::platform::kRaceDomainListPidFile, path);
    }
    return linked;
}

struct Child {
    std::string domain; // upper-cased
    std::string tmpPath;
    pid_t pid;
    bool fetched = false; // the child exited 0
};

} // namespace

int WINIDomainUGListBuild(int kind, ZUVLSZLIST **ppList)
{
    return zuvo::services::domain::DomainUGListBuild(kind, ppList, false);
}

int zuvo::services::domain::DomainUGListBuild(int kind, ZUVLSZLIST **ppList, bool fRemoveUnlisted)
{
    if (ppList == nullptr || *ppList == nullptr || kind < 0 || kind > 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (TrustDomainSupported() != 1) {
        return -1;
    }
    const ListKind &k = kListKinds[kind];
    struct stat st;
    // The join ends a running build by signalling its process group, and a pid file that names no group
    // leader counts as a crashed build's: the worker leads its group before its pid file can name it.
    if (::setpgid(0, 0) != 0) {
        Log(LOG_ERR, "%s:%d error set PGID:%m", __FILE_NAME__, __LINE__);
    }
    // A pid file naming no running builder is removed here, so that a crashed build does not stop every later
    // one.
    const int claimed = BuilderPidFileGet(k.pidFile) > 0 ? 1 : ClaimPidFile(k.pidFile);
    if (claimed == 1) {
        Log(LOG_ERR, "%s:%d Other process are updating the domain user/group.", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (claimed != 0) {
        return -1;
    }
    struct PidFileRemover {
        const char *path;
        ~PidFileRemover()
        {
            ::unlink(path);
            zuvo::platform::RacePoint(zuvo::platform::kRaceDomainListPidFileGone, path);
        }
    } remover{k.pidFile};

    char workgroup[128] = {};
    if (ZUVOWinWorkgroupGet(workgroup, sizeof workgroup) != 0) {
        return -1;
    }
    const bool ads = ZUVOWinIsADSSecurity() == 1;
    ZUVO_WIN_ADV_CONF conf{};
    const bool nt4Enum = ZUVOWinGetAdvConf(&conf) == 0 && conf.blEnableNt4Enum != 0;
    Query trusted;
    trusted.mode = ads && !nt4Enum ? "ads" : "rpc";
    if (kind == 0) {
        trusted.object = {"user"};
    } else if (trusted.mode == "ads") {
        trusted.object = {"group"};
    } else {
        trusted.object = {"group", "list", "global", "local"};
    }

    const unsigned self = static_cast<unsigned>(::getpid());
    std::vector<Child> children;
    const int n = std::min((*ppList)->nItem, kMaxListDomains);
    for (int i = 0; i < n; ++i) {
        const char *name = ZUVLCSzListGet(*ppList, i);
        if (name == nullptr || name[0] == '\0') {
            continue;
        }
        char upper[128];
        const int len = ZUVLCUnicodeUTF8StrUpper(name, upper, sizeof upper);
        if (len < 0 || len >= static_cast<int>(sizeof upper) || !IsListFileName(upper)) {
            continue;
        }
        char tmpPath[512];
        std::snprintf(tmpPath, sizeof tmpPath, "%s.%s.%u", k.tmpList, upper, self);
        const bool current = WINIIsCurrentDomain(upper) == 1;
        char fqdn[256] = {};
        if (!current && ZUVOWinTrustDomainNameToFQDN(upper, fqdn, sizeof fqdn) != 0) {
            continue;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            Log(LOG_ERR, "%s:%d Failed to fork(). errno=[%d/%m]", __FILE_NAME__, __LINE__, errno);
            continue;
        }
        if (pid == 0) {
            _exit(current ? QueryJoinedDomain(kind, tmpPath) : QueryTrustedDomain(trusted, fqdn, tmpPath));
        }
        children.push_back({upper, tmpPath, pid});
    }
    for (Child &child : children) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        child.fetched = r == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    for (const Child &child : children) {
        const std::string finalPath = std::string(k.list) + "." + child.domain;
        // A child that failed (a controller briefly unreachable) leaves the domain's last list in force: its
        // partial or empty output would make the domain's users vanish from every lookup.
        if (child.fetched && WINIFileIsNonEmpty(child.tmpPath.c_str()) == 0 &&
            ::rename(child.tmpPath.c_str(), finalPath.c_str()) != 0) {
            Log(LOG_ERR, "%s:%d fail mv %s %s\n", __FILE_NAME__, __LINE__, child.tmpPath.c_str(), finalPath.c_str());
            continue;
        }
        ::unlink(child.tmpPath.c_str());
        if (::stat(finalPath.c_str(), &st) != 0) {
            ZUVLCFileTouch(finalPath.c_str());
        }
    }
    if (ZUVOWinBuildDomainDb(kind) != 0) {
        Log(LOG_ERR, "%s:%d Build domain db fail" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // Only once every child is done, and while the pid file still keeps any other build from starting: a
    // domain whose controller did not answer keeps its last list, and only the lists of domains that are gone
    // from the listing go.
    if (fRemoveUnlisted) {
        RemoveUnlistedLists(k, *ppList);
    }
    return 0;
}

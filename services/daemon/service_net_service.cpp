// The one place where daemons are stopped, started, restarted or reloaded: the services of the mask, plus
// those a network event concerns, are handled in a fixed order under the service-manager lock, and the
// "service" plug-in scripts see an event's action before and after. No daemon that fails stops the walk; it
// only leaves its result bit clear.
// Returns the mask of result bits (0 or more); -1 for bad arguments, a lock not obtained or a plug-in that
// cannot be prepared.
#include <csignal>
#include <iterator>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/signal_daemon.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/domain.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::services::daemon;
using zuvo::core::SignalDaemonByPidFile;
using zuvo::platform::Log;

namespace {

constexpr unsigned kDatabaseGroup = 0x20;

// How a service's restart is done.
enum class Restart {
    kScript,        // the script's "restart"
    kStopStart,     // "stop", then "start"
    kStopThenStart, // "stop", and "start" only when the stop ran
};

// A service driven by one init script alone.
struct ScriptRow {
    unsigned mask;
    const char *script;
    unsigned resultBit;
    Restart restart;
    const char *reloadArg; // the script's argument for a reload; NULL: a reload does nothing
    bool exitZero;         // the bit needs an exit status 0, not only a run
    bool inDatabaseGroup;  // handled by the database group while its bit is set
};

// The walk in its order; rows with a script of NULL are handled by their own code (see Walk).
const ScriptRow kRows[] = {
    {0x1, nullptr, 0x1, Restart::kStopStart, nullptr, false, false},           // AFP
    {0x4, nullptr, 0x4, Restart::kStopStart, nullptr, false, false},           // SMB
    {0x10, "S99ftpd.sh", 0x8, Restart::kScript, nullptr, false, false},        // FTP (reload below)
    {0x4000000, nullptr, 0x10000000, Restart::kScript, nullptr, false, false}, // SFTP
    {0x2, "S86zuvowmg.sh", 0x100, Restart::kScript, "restart", false, true},
    {0x800, nullptr, 0x1000, Restart::kScript, nullptr, false, true},
    {0x1000, "S66zuvoindexd.sh", 0x2000, Restart::kScript, "restart", false, true},
    {kDatabaseGroup, nullptr, 0, Restart::kScript, nullptr, false, false},
    {0x100, nullptr, 0x80, Restart::kScript, nullptr, false, false}, // network backup
    {0x80000000, "S97apache-sys.sh", 0x200, Restart::kScript, nullptr, false, false},
    {0x40, "S97apache-user.sh", 0x200, Restart::kScript, nullptr, false, false},
    {0x400000, "S97apache-webdav.sh", 0x200, Restart::kScript, nullptr, false, false},
    {0x200, nullptr, 0x40, Restart::kScript, nullptr, false, true},
    {0x400, nullptr, 0x800, Restart::kScript, nullptr, false, false}, // printing
    {0x8, "S04crond.sh", 0x4000, Restart::kStopThenStart, nullptr, false, false},
    {0x80, "S77zuvomkthumbd.sh", 0x8000, Restart::kStopThenStart, nullptr, false, false},
    {0x4000, "S88zuvomkflvd.sh", 0x20000, Restart::kStopThenStart, nullptr, false, false},
    {0x2000, "S82surveillance.sh", 0x10000, Restart::kStopThenStart, nullptr, false, true},
    {0x8000, "S83nfsd.sh", 0x40000, Restart::kScript, nullptr, false, false}, // NFS (reload below)
    {0x10000, nullptr, 0, Restart::kScript, nullptr, false, false},           // recovery flag files
    {0x20000, "S99avahi.sh", 0x80000, Restart::kScript, nullptr, false, false},
    {0x40000, "S13zuvorelayd.sh", 0x100000, Restart::kScript, "hup", false, false},
    {0x80000, "S23zuvologd.sh", 0x200000, Restart::kScript, nullptr, true, false},
    {0x100000, "S78iscsitrg.sh", 0x400000, Restart::kScript, nullptr, false, false},
    {0x800000, "S11nslcd.sh", 0x1000000, Restart::kScript, nullptr, false, false},
    {0x2000000, "S10slapd.sh", 0x8000000, Restart::kScript, nullptr, false, false},
    {0x200000, "S02pppoerelay.sh", 0x800000, Restart::kScript, nullptr, false, false},
};

// Services each change bit of an event concerns.
constexpr unsigned kIpChangeMask = 0x360015;
constexpr unsigned kHostnameChangeMask = 0x220005;
constexpr unsigned kMtuChangeMask = 0x7C7FD7FD;

bool Ran(int r)
{
    return r >= 0;
}

// Stop, start and restart of a script row; the result tells whether the row's bit is earned.
bool ScriptAction(const ScriptRow &row, int action)
{
    auto judged = [&](int r) { return row.exitZero ? r == 0 : Ran(r); };
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP:
        return judged(RunScript(row.script, "stop"));
    case ZUVO_SERVICE_ACTION_START:
        return judged(RunScript(row.script, "start"));
    case ZUVO_SERVICE_ACTION_RESTART:
        switch (row.restart) {
        case Restart::kScript:
            return judged(RunScript(row.script, "restart"));
        case Restart::kStopStart:
            RunScript(row.script, "stop");
            return judged(RunScript(row.script, "start"));
        case Restart::kStopThenStart:
            return Ran(RunScript(row.script, "stop")) && judged(RunScript(row.script, "start"));
        }
        return false;
    case ZUVO_SERVICE_ACTION_RELOAD:
        return row.reloadArg != nullptr && judged(RunScript(row.script, row.reloadArg));
    default:
        return false;
    }
}

// The web servers reload by SIGHUP to the pid of their pid file.
bool WebReload(unsigned mask)
{
    const char *pidFile = mask == 0x80000000 ? "/var/run/httpd-sys.pid"
                          : mask == 0x40     ? "/var/run/httpd-user.pid"
                                             : "/var/run/httpd-webdav.pid";
    return ZUVLCProcSignalByPidFile(pidFile, SIGHUP) == 0;
}

bool Afp(int action)
{
    constexpr const char kScript[] = "S81atalk.sh";
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP:
        return RunScript(kScript, "stop") == 0;
    case ZUVO_SERVICE_ACTION_START:
        RunScript(kScript, "start");
        return true;
    case ZUVO_SERVICE_ACTION_RESTART:
        RunScript(kScript, "stop");
        return RunScript(kScript, "start") == 0;
    case ZUVO_SERVICE_ACTION_RELOAD:
        if (ZUVOAfpQueryNetwork() <= 0 || ZUVOAfpIsRunning() != 1) {
            return false;
        }
        return SignalDaemonByPidFile("/var/run/afpd.pid", "afpd", SIGHUP) == 0 &&
               ZUVLCProcExec("/usr/bin/killall", "-HUP", "papd", nullptr, nullptr) == 0;
    default:
        return false;
    }
}

bool Smb(int action)
{
    constexpr const char kScript[] = "S80samba.sh";
    bool earned = false;
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP:
        earned = Ran(RunScript(kScript, "stop"));
        break;
    case ZUVO_SERVICE_ACTION_START:
        earned = Ran(RunScript(kScript, "start"));
        break;
    case ZUVO_SERVICE_ACTION_RESTART:
        RunScript(kScript, "stop");
        earned = Ran(RunScript(kScript, "start"));
        break;
    case ZUVO_SERVICE_ACTION_RELOAD:
        if (WINIIsSambaEnabled()) {
            // A stale pid file may name whatever process took its pid: only a process of the daemon's name is
            // told, as with AFP and crond.
            earned = SignalDaemonByPidFile("/var/run/nmbd.pid", "nmbd", SIGHUP) == 0;
            earned = (SignalDaemonByPidFile("/var/run/smbd.pid", "smbd", SIGHUP) == 0) || earned;
            if (ZUVLCFileCheckKeyValue(kInfoConf, "domainjoined", "yes", 0) == 1) {
                earned = (SignalDaemonByPidFile("/var/run/winbindd.pid", "winbindd", SIGHUP) == 0) || earned;
            }
        }
        break;
    default:
        return false;
    }
    // The file manager's list of shares valid for domain users may have changed with the file service.
    if (action != ZUVO_SERVICE_ACTION_STOP) {
        ZUVOWinWebfmCacheRemove();
    }
    return earned;
}

int Sftp(int action)
{
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP:
        return ZUVOSftpService(ZUVO_SFTP_STOP);
    case ZUVO_SERVICE_ACTION_START:
        return ZUVOSftpService(ZUVO_SFTP_START);
    case ZUVO_SERVICE_ACTION_RESTART:
        return ZUVOSftpService(ZUVO_SFTP_RESTART);
    case ZUVO_SERVICE_ACTION_RELOAD:
        return ZUVOSftpService(ZUVO_SFTP_RELOAD);
    default:
        return -1;
    }
}

// The databases and the services that keep their data in them: stopped from the users down, started from
// the databases up.
unsigned DatabaseGroup(int action)
{
    struct Member {
        const char *script;
        unsigned bit;
    };
    static constexpr Member kUsersFirst[] = {
        {"S82surveillance.sh", 0x10000}, {"S86zuvowmg.sh", 0x100}, {"S66zuvoindexd.sh", 0x2000},
        {"S23zuvologd.sh", 0x200000},    {"S20pgsql.sh", 0x20},    {"S21mysql.sh", 0x10},
    };
    constexpr size_t kUsers = 4; // the first four depend on the last two
    unsigned result = 0;
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP:
        for (const Member &m : kUsersFirst) {
            result |= Ran(RunScript(m.script, "stop")) ? m.bit : 0;
        }
        break;
    case ZUVO_SERVICE_ACTION_START:
        for (size_t i = kUsers; i < std::size(kUsersFirst); ++i) {
            result |= Ran(RunScript(kUsersFirst[i].script, "start")) ? kUsersFirst[i].bit : 0;
        }
        for (size_t i = kUsers; i-- > 0;) {
            result |= Ran(RunScript(kUsersFirst[i].script, "start")) ? kUsersFirst[i].bit : 0;
        }
        break;
    case ZUVO_SERVICE_ACTION_RESTART:
    case ZUVO_SERVICE_ACTION_RELOAD:
        for (size_t i = 0; i < kUsers; ++i) {
            RunScript(kUsersFirst[i].script, "stop");
        }
        for (size_t i = kUsers; i < std::size(kUsersFirst); ++i) {
            result |= Ran(RunScript(kUsersFirst[i].script, "restart")) ? kUsersFirst[i].bit : 0;
        }
        for (size_t i = kUsers; i-- > 0;) {
            result |= Ran(RunScript(kUsersFirst[i].script, "start")) ? kUsersFirst[i].bit : 0;
        }
        break;
    default:
        break;
    }
    return result;
}

bool NetBackup(int action)
{
    switch (action) {
    case ZUVO_SERVICE_ACTION_STOP: {
        constexpr const char kCancel[] = "/usr/zuvo/bin/backup_taskcancel_all";
        if (::access(kCancel, F_OK) == 0) {
            RunShell(kCancel);
        }
        return ZUVONetBkpIsEnabled() && ZUVONetBkpService(1) == 0;
    }
    case ZUVO_SERVICE_ACTION_START:
        return ZUVONetBkpIsEnabled() && ZUVONetBkpService(2) == 0;
    default:
        return false;
    }
}

bool Printing(int action)
{
    const char *arg = action == ZUVO_SERVICE_ACTION_STOP      ? "stop"
                      : action == ZUVO_SERVICE_ACTION_START   ? "start"
                      : action == ZUVO_SERVICE_ACTION_RESTART ? "restart"
                      : action == ZUVO_SERVICE_ACTION_RELOAD  ? "reload"
                                                              : nullptr;
    if (arg == nullptr) {
        return false;
    }
    const bool cups = RunScript("S55cupsd.sh", arg) == 0;
    const bool cloud = RunScript("S56gcpd.sh", arg) == 0;
    return cups || cloud;
}

bool IsRegularFile(const char *path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// One row: whether its result bit is earned.
bool HandleRow(const ScriptRow &row, int action)
{
    const bool known = action >= ZUVO_SERVICE_ACTION_STOP && action <= ZUVO_SERVICE_ACTION_RELOAD;
    switch (row.mask) {
    case 0x1:
        return Afp(action);
    case 0x4:
        return Smb(action);
    case 0x4000000:
        return known && Sftp(action) == 0;
    case 0x800:
        return known;
    case 0x200:
        return action == ZUVO_SERVICE_ACTION_STOP || action == ZUVO_SERVICE_ACTION_START;
    case 0x100:
        return NetBackup(action);
    case 0x400:
        return Printing(action);
    case 0x10000:
        if (action == ZUVO_SERVICE_ACTION_STOP) {
            ::unlink("/tmp/do_recover.chk");
            ::unlink("/tmp/do_recover_status.chk");
        }
        return false;
    default:
        break;
    }
    if (action != ZUVO_SERVICE_ACTION_RELOAD) {
        return ScriptAction(row, action);
    }
    switch (row.mask) {
    case 0x10:
        return ZUVOServiceFtpIsEnabled() && RunShell("/usr/bin/killall -HUP ftpd > /dev/null 2>&1") == 0;
    case 0x80000000:
    case 0x40:
    case 0x400000:
        return WebReload(row.mask);
    case 0x8:
        return IsRegularFile("/var/run/crond.pid") && SignalDaemonByPidFile("/var/run/crond.pid", "crond", SIGHUP) == 0;
    case 0x8000:
        // Without a running server there is nothing to re-export, and nothing failed.
        return ZUVLCProcIsProcAlive("[nfsd]") != 1 ||
               Ran(ZUVLCProcExec("/usr/sbin/exportfs", "-ar", nullptr, nullptr, nullptr));
    default:
        return ScriptAction(row, action);
    }
}

unsigned Walk(unsigned mask, int action)
{
    unsigned result = 0;
    const bool group = (mask & kDatabaseGroup) != 0;
    for (const ScriptRow &row : kRows) {
        if (!(mask & row.mask) || (group && row.inDatabaseGroup)) {
            continue;
        }
        if (row.mask == kDatabaseGroup) {
            result |= DatabaseGroup(action);
        } else if (HandleRow(row, action)) {
            result |= row.resultBit;
        }
    }
    return result;
}

} // namespace

int ZUVLNetService(unsigned int mask, int action, const ZUVO_NET_SERVICE_EVENT *pEvent)
{
    const int changes = pEvent != nullptr ? pEvent->changeBits : 0;
    if (mask == 0 && changes == 0) {
        Log(LOG_ERR, "%s(%d):  bad parameter", "ZUVLNetService", __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileLock(kServiceManagerLock | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
        Log(LOG_ERR, "%s(%d): lock failed", "ZUVLNetService", __LINE__);
        return -1;
    }
    ZUVO_NET_SERVICE_PLUGIN_RUN run{};
    run.changeBits = changes;
    run.action = action;
    int result = 0;
    bool touch = true;
    if (pEvent != nullptr) {
        if (ZUVOPluginInit("service", "service", &run.plugin) != 0) {
            Log(LOG_ERR, "%s:%d Fail to do plugin init" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            result = -1;
            touch = false;
        } else {
            if (ZUVLNetServicePluginRun(ZUVO_PLUGIN_PHASE_PRE, &run) != 0) {
                Log(LOG_ERR, "%s:%d Fail to execute service plugin (PRE)", __FILE_NAME__, __LINE__);
            }
            mask |= (changes & ZUVO_SERVICE_CHANGE_IP) ? kIpChangeMask : 0;
            mask |= (changes & ZUVO_SERVICE_CHANGE_HOSTNAME) ? kHostnameChangeMask : 0;
            mask |= (changes & ZUVO_SERVICE_CHANGE_MTU) ? kMtuChangeMask : 0;
        }
    }
    if (touch) {
        result = static_cast<int>(Walk(mask, action));
    }
    ZUVLCFileUnlock(kServiceManagerLock);
    if (pEvent != nullptr) {
        const int code = ZUVLCErrGet();
        const char *file = ZUVLCErrGetFile();
        const int line = ZUVLCErrGetLine();
        run.result = result;
        if (ZUVLNetServicePluginRun(ZUVO_PLUGIN_PHASE_POST, &run) != 0) {
            Log(LOG_ERR, "%s:%d Fail to execute service plugin (POST)", __FILE_NAME__, __LINE__);
        }
        if (ZUVOPluginExit(&run.plugin) != 0) {
            Log(LOG_ERR, "%s:%d Fail to do plugin exit" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        }
        ZUVLCErrSetEx(code, file, line);
    }
    return result;
}

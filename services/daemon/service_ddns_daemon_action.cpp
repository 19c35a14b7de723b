// Acts on the DDNS updater: 1 stop, 2 start, 3 restart, 4 reload (the heartbeat daemon is told too). Returns
// 1 when done (and for actions it does not know), 0 when a stop or reload finds the daemon not running, -1
// when the script or the last command fails.
#include <csignal>
#include <syslog.h>

#include "core/internal.h"
#include "core/proc/signal_daemon.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/proc.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;
using zuvo::core::SignalDaemonByPidFile;
using zuvo::platform::Log;

int ZUVOServiceDDNSDaemonAction(int action)
{
    constexpr const char kDaemon[] = "/usr/zuvo/sbin/ddnsd";
    int ret = 0;
    switch (action) {
    case ZUVO_SERVICE_ACTION_START:
    case ZUVO_SERVICE_ACTION_RESTART:
        ret = RunScript("S09DDNS.sh", "restart");
        break;
    case ZUVO_SERVICE_ACTION_STOP:
        if (ZUVLCProcIsRunning(kDaemon) != 1) {
            return 0;
        }
        ret = RunScript("S09DDNS.sh", "stop");
        break;
    case ZUVO_SERVICE_ACTION_RELOAD: {
        if (ZUVLCProcIsRunning(kDaemon) != 1) {
            return 0;
        }
        // The pid files are signalled directly: a shell reading them would let a planted "-1" reach every
        // process. Only a process of the daemon's name is told: a stale file may name whatever took its pid.
        constexpr const char kHeartbeatHup[] = "/bin/kill -HUP `cat /var/run/heartbeatd.pid`";
        int r = SignalDaemonByPidFile("/var/run/heartbeatd.pid", "heartbeatd", SIGHUP);
        if (r != 0) {
            Log(LOG_ERR, "%s:%d failed to [%s], ret=%d", __FILE_NAME__, __LINE__, kHeartbeatHup, r);
        }
        ret = SignalDaemonByPidFile("/var/run/ddnsd.pid", "ddnsd", SIGHUP);
        break;
    }
    default:
        return 1;
    }
    if (ret != 0) {
        Log(LOG_ERR, "%s(%d) : Failed to do action %d on DDNS daemon, return value=%d", __FILE_NAME__, __LINE__, action,
            ret);
        return -1;
    }
    return 1;
}

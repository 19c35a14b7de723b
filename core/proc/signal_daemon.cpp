#include <cstdio>
#include <cstring>
#include <signal.h>

#include "core/internal.h"
#include "core/proc/signal_daemon.h"
#include "platform/race_point.h"
#include "zuvocore/proc.h"

namespace zuvo::core {

int SignalDaemonByPidFile(const char *szPidFile, const char *szComm, int sig)
{
    ZUVLC_CHECK_ARG(szPidFile != nullptr && szComm != nullptr && szComm[0] != '\0', -1);
    ZUVLC_CHECK_ARG(sig >= 0, -1);
    const int pid = ZUVLCProcPidFileRead(szPidFile);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", pid);
    char comm[64] = {};
    bool named = false;
    if (pid > 1) {
        if (FILE *fp = std::fopen(path, "re")) {
            named = std::fgets(comm, sizeof comm, fp) != nullptr;
            std::fclose(fp);
        }
    }
    comm[std::strcspn(comm, "\n")] = '\0';
    // The kernel keeps the first 15 bytes of a process name.
    if (!named || std::strncmp(comm, szComm, 15) != 0 ||
        (std::strlen(szComm) < 15 && comm[std::strlen(szComm)] != '\0')) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // The pid that was checked is the one signalled: the file, read again, may by now name another process.
    zuvo::platform::RacePoint(zuvo::platform::kRaceSignalDaemonCheck, szPidFile);
    if (::kill(pid, sig) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    return 0;
}

} // namespace zuvo::core

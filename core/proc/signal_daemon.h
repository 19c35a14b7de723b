// Signalling a daemon of the appliance through its pid file.
#pragma once

namespace zuvo::core {

// Sends sig to the pid in szPidFile only when it is above 1 and "/proc/<pid>/comm" names szComm: a stale pid
// file, or one that names another process, never makes root signal that process. 0; -1 with 0x0D00, 0x0900
// (no such daemon) or 0x8100 (kill).
int SignalDaemonByPidFile(const char *szPidFile, const char *szComm, int sig);

} // namespace zuvo::core

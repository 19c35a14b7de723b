// The runner of the update stages' shell command lines.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Runs one shell command line with system() and waits for it. Returns 0 when the command exited with code 0;
// -1 when szCmd is NULL, no shell could be started, the command was killed by a signal or exited non-zero.
// Only lines of constant text, or whose variable parts the caller has checked, belong here: a line that
// carries the volume, the update directory or a name from the update goes through ZUVLCProcExecArgv instead.
int UPDTExecute(const char *szCmd);

#ifdef __cplusplus
}
#endif

// Child processes and pid files: running programs without a shell (waiting, in the background, or with a time
// limit), forking workers, pid files, aliveness tests, a process's status record and finding processes by name.
// Children never inherit the caller's standard streams (they get "/dev/null" unless a redirection is asked for),
// and children that run another program inherit none of the caller's descriptors beyond 0-2, so that they
// neither hold nor release the caller's locks.
#pragma once

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// One process's record from "/proc/<pid>/status"; allocated zero-filled by ZUVLCProcGetByPid, freed by
// ZUVLCProcInfoFree.
typedef struct _tag_ZUVLPROCINFO {
    int pid;
    int ppid;
    char szName[16]; // at most 15 characters
    char state;      // 'R', 'S', 'D', 'Z', ...
    int uid;         // real
    int gid;         // real
    int euid;        // effective
    int egid;        // effective
} ZUVLPROCINFO;

// Most arguments ZUVLCProcTimedExecWithEnv passes on; further ones are ignored.
#define ZUVLC_PROC_TIMED_MAX_ARGS 30

// Runs prog with up to four arguments (the first NULL ends them) in a new session, in "/", with the environment
// cleared but PATH, and waits. Returns its exit status (255 when prog could not be executed); -1 with 0x2A00
// when no child could be made, waiting failed, or the child did not exit normally.
int ZUVLCProcExec(const char *prog, const char *a1, const char *a2, const char *a3, const char *a4);
// Runs path with the NULL-ended argv (argv[0] included), environment kept. With bWait returns its exit status,
// else 0 at once (the caller reaps the child). -1 on failure (no code set).
int ZUVLCProcExecArgv(const char *path, char *const argv[], int bWait);
// Runs szfProg with the arguments that follow (NULL-ended, at most 30 are passed) and the caller's environment,
// waiting at most ulSecTimeout seconds. Returns its exit status; on time-out the program is sent SIGTERM, then
// SIGKILL, 0x2E00 is recorded and 0 returned (callers clear the record first and test it afterwards). -1 with
// 0x2A00 when it could not be run or waited for, -1 with 0x0D00 for bad arguments.
int ZUVLCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...);

// Redirections and limits of ZUVLCProcExecArgvEx; a zero-filled record means: "/dev/null" on descriptors
// 0-2, the caller's environment, wait without time limit.
typedef struct _tag_ZUVLPROCOPT {
    const char *szStdin;        // file read on standard input; NULL: "/dev/null" (or szInput)
    const char *szStdout;       // file standard output goes to (created mode 0644, truncated); NULL: "/dev/null"
    const char *szStderr;       // file standard error goes to; NULL: "/dev/null" (or stdout, ZUVLC_PROC_ERR_TO_OUT)
    int flags;                  // ZUVLC_PROC_* below
    unsigned long ulSecTimeout; // 0: no limit; else SIGTERM, then SIGKILL, and 0x2E00 as in the timed runner
    const char *szInput;        // text written to standard input through a pipe (for secrets); overrides szStdin
    char **pszOutput;           // when set: standard output collected into a new malloc'd NUL-ended text,
                                // which the caller frees (also on failure, when not NULL); overrides szStdout
    size_t *pcbOutput;          // optional: length of the collected output
    char *const *envp;          // NULL: the caller's environment; else this NULL-ended environment
} ZUVLPROCOPT;

enum {
    ZUVLC_PROC_OUT_APPEND = 0x1, // open szStdout for appending instead of truncating it
    ZUVLC_PROC_ERR_APPEND = 0x2, // open szStderr for appending
    ZUVLC_PROC_ERR_TO_OUT = 0x4, // standard error goes where standard output goes ("2>&1")
    ZUVLC_PROC_SETSID = 0x8,     // run the child in a new session, in "/"
};

// Runs path with the NULL-ended argv (no shell), with the redirections of pOpt (NULL: all "/dev/null") done by
// the runner, and waits. Returns the exit status; on time-out 0 with 0x2E00 recorded (the program was ended).
// -1 with 0x0D00 (NULL path or argv), 0x0900 (a redirection file could not be opened; nothing was run),
// 0x2A00 (no child, the program could not be executed, or it was killed by a signal) or 0x0200.
int ZUVLCProcExecArgvEx(const char *path, char *const argv[], const ZUVLPROCOPT *pOpt);

// fork; the child gets "/dev/null" on descriptors 0-2. Returns fork's result (-1 logged).
pid_t ZUVLCProcFork(void);
// Double fork: 1 in the caller once the middle process has exited, 0 in the detached worker (after one second,
// "/dev/null" on descriptors 0-2), -1 when the first fork fails.
int ZUVLCProcForkNoWaitChild(void);

// Writes getpid() as "%u\n". 0; -1 (no code) for NULL or an open failure.
int ZUVLCProcPidFileWrite(const char *szPath);
// The pid read with "%u"; 0 when the content is not a number; -1 when szPath is NULL or cannot be opened.
int ZUVLCProcPidFileRead(const char *szPath);
// Sends sig to the pid of the file. 0; -1 with 0x0D00 (NULL path, negative sig), 0x0900 (no pid of 2 or
// more: "-1", 0 and init are never signalled) or 0x8100 (kill failed).
int ZUVLCProcSignalByPidFile(const char *szPath, int sig);
// 1 when the file holds a positive pid of a live process, else 0.
int ZUVLCProcIsAliveByPidFile(const char *szPath);
// 1 when pid is positive and kill(pid, 0) succeeds or fails with EPERM, else 0.
int ZUVLCProcPidIsAlive(pid_t pid);

// 0 and a new record in *ppInfo; -1 with 0x0D00 (pid <= 0 or NULL ppInfo), 0x0200, 0x8100 (a field missing or
// unreadable) or the code of the status file's reader.
int ZUVLCProcGetByPid(pid_t pid, ZUVLPROCINFO **ppInfo);
void ZUVLCProcInfoFree(ZUVLPROCINFO *pInfo);

// 1 when "/sys/module/<module>" is a directory, 0 when it does not exist; -1 with 0x0D00 (NULL or empty name),
// 0x2700 (stat failed otherwise) or 0xA000 (it exists but is not a directory).
int ZUVLCProcModuleIsLoad(const char *szModule);
// 1 when a line of the process lister ("/bin/ps -I") other than a grep's contains szName, else 0.
int ZUVLCProcIsRunning(const char *szName);
// Number of lines of "/bin/ps -Iwww" that contain szName (a grep of szName not counted); the leading pids of
// the first nMax are stored in pPids. -1 with 0x0A00 when the lister's output cannot be read, 0x0D00 for NULL.
int ZUVLCPs(const char *szName, int *pPids, int nMax);
// 1 when ZUVLCPs finds at least one process of that name, else 0; NULL is 0x0D00.
int ZUVLCProcIsProcAlive(const char *szName);

#ifdef __cplusplus
}
#endif

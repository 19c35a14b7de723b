// Gateway to the high-availability library of the cluster software, loaded on demand while calls are in
// flight, and whether HA runs at all.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when HA is running, else 0.
int ZUVOHAIsRunning(void);
// 0 when the library is loaded and a reference was taken; -2 when HA is not running; -1 on failure.
int ZUVOHADlInit(void);
// 0 with *ppFunc set to the symbol (NULL when missing) and a reference taken; -2 when HA is not running; -1.
int ZUVOHADlGetFP(const char *szSymbol, void **ppFunc);
// Drops one reference; unloads the library when none is left.
void ZUVOHADlClose(void);
// 1 with the nice value and the I/O priority of the process stored; 0 with 0x0D00 for a NULL address.
int ZUVOHAGetPriority(int *pNice, int *pIoPrio);
// Sets both for the calling process.
void ZUVOHASetPriority(int nice, int ioPrio);
// 1 when HA is running and the process is one of the storage web handlers, else 0.
int ZUVOHAIsStorageHandler(void);

// A space record (its first field is the space's device path); the wrappers pass it to the library as it is.
struct _tag_SPACE_INFO;

// The calls of the library that the system makes. Each returns the library's result, or the value given
// when the call cannot be made (HA not running, library, environment or function missing).

// The name of the heartbeat interface into szBuf; 0, or -1.
int ZUVOHADlGetHeartbeatIF(char *szBuf, int cbBuf);
// An event record sent to the other node, or written into the cluster's log database; negative on failure,
// -1 when the call cannot be made.
int ZUVOHADlLogMessageSend(int category, int level, const char *szText, const char *szUser);
int ZUVOHADlLogMessageWrite(int category, int level, const char *szText, const char *szUser);
// The node's role: 1 writes events to the log database, 2 sends them to the other node, 3 does both; 0 when
// the call cannot be made.
int ZUVOHADlNodeRoleGet(void);
// The DRBD device replicating the space into szBuf (128 bytes); negative on failure, -1.
int ZUVOHADlDrbdNameGet(const struct _tag_SPACE_INFO *pSpace, char *szBuf, int cbBuf);
// A replicated device for the space over szUnderDev; negative on failure, -1.
int ZUVOHADlSpaceCreate(const struct _tag_SPACE_INFO *pSpace, const char *szUnderDev);
// Removes the space's replicated device; 0 on success, -1 when the call cannot be made.
int ZUVOHADlSpaceDelete(const struct _tag_SPACE_INFO *pSpace);
// Grows the space's replicated device to szUnderDev; negative on failure, -1.
int ZUVOHADlSpaceExpandResize(const struct _tag_SPACE_INFO *pSpace, const char *szUnderDev);
// The size the cluster wants for a partition kind (0, 2 or 3) of szDisk; 0 when it has none or the call
// cannot be made.
unsigned long long ZUVOHADlGetPartitionSize(const char *szDisk, int kind);

#ifdef __cplusplus
}
#endif

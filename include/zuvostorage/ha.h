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

// The size the cluster wants for a partition kind (0, 2 or 3) of szDisk; 0 when it has none or the call
// cannot be made.
unsigned long long ZUVOHADlGetPartitionSize(const char *szDisk, int kind);

#ifdef __cplusplus
}
#endif

// Advisory locks over the appliance's fixed lock files under "/tmp/lock/", one file per guarded resource.
// Callers name resources by bit and add the flock operation in the low four bits.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The operation bits of ZUVLCFileLock: LOCK_SH | LOCK_NB and LOCK_EX | LOCK_NB.
enum {
    ZUVLC_LOCK_SHARED = 5,
    ZUVLC_LOCK_EXCLUSIVE = 6,
};

// Makes sure "/tmp/lock/" and all lock files exist. 0; -1 with 0x0C00 (directory) or 0x0900 (a lock file).
int ZUVLCFileLockCheckDir(void);
// Takes every lock whose bit is in what, all or none, retrying every 50 ms for up to timeoutSec seconds.
// 0 when all are held; -1 with 0x0400 when they could not be taken (at once for a shared-to-exclusive
// upgrade), or with the code of ZUVLCFileLockCheckDir.
int ZUVLCFileLock(unsigned int what, int timeoutSec);
// Releases one reference of every chosen lock this process holds. 0; -1 (0x0500 when an unlock failed).
int ZUVLCFileUnlock(unsigned int bits);
// For a freshly forked child: forgets every lock of the table without unlocking, so that the parent keeps
// them. 0; -1 when a close failed.
int ZUVLCFileLockCloseAll(void);

#ifdef __cplusplus
}
#endif

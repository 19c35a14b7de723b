// Named locks that serialise storage actions across processes, and the run-time folder of the space files.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Space lock ids; a lock is taken for exactly one of them, never for a combination.
enum {
    ZUVO_SPACE_LOCK_BATCH = 1,
    ZUVO_SPACE_LOCK_LVM_VG = 2,
    ZUVO_SPACE_LOCK_ISCSI_PROGRESS = 4,
    ZUVO_SPACE_LOCK_ISCSI_LUN_CONF = 8,
    ZUVO_SPACE_LOCK_ISCSI_TRG_CONF = 16,
    ZUVO_SPACE_LOCK_ISCSI_MAPPING_CONF = 32,
    ZUVO_SPACE_LOCK_ISCSI_ACL_CONF = 64,
    ZUVO_SPACE_LOCK_SERVICE = 128,
    ZUVO_SPACE_LOCK_LUNBKPFILE_CONF = 256,
    ZUVO_SPACE_LOCK_ISCSI_FAMILY_CONF = 512,
    ZUVO_SPACE_LOCK_ISCSI_SNAPSHOT_PROGRESS = 1024,
};

// Takes the lock of id, waiting at most timeout seconds (-1: without limit). The semaphore id (0 or more) to
// hand to ZUVOSpaceUnlock; -1 with 0x0D00 (unknown id), 0x2E00 (timed out) or logged.
int ZUVOSpaceLock(int id, int timeout);
// Releases a lock taken by ZUVOSpaceLock in this process; 0x0D00 for a negative id or a lock it does not hold.
void ZUVOSpaceUnlock(int semid);
// The lock file of id, NULL for an unknown id.
const char *SpaceLockPathGet(int id);
// 0 when "/tmp/space" exists afterwards (created with mode 0755); -1 (logged).
int ZUVOSpaceTmpFolderCreate(void);

#ifdef __cplusplus
}
#endif

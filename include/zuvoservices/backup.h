// Services of the backup features: the watched-share registrations of the share-to-share replication tools,
// which follow renamed, moved and deleted shares; clearing the DOS archive attribute after a backup; and the
// tasks of the LUN-backup task file.
#pragma once

#include <stdint.h>

#include "zuvoshares/share.h"

#ifdef __cplusplus
extern "C" {
#endif

// One LUN-backup task, as its section of "/usr/zuvo/etc/lunbkp/lunbkptask.conf" holds it.
typedef struct _tag_ZUVO_LUNBKP_TASK {
    char lunname[256];
    char full_path[4095];
    char backup_user[1024];
    char last_bkp_time[24];
    char bkp_server[256];
    char bkp_ip[20];
    char server_passwd[1024]; // as stored in the file
    int32_t last_bkp_result;
    int32_t stage;
    int32_t dest_type; // 1 "network", 2 "internal", 3 "external", else 0
    int64_t lunsize;
    int32_t schedule_id;
} ZUVO_LUNBKP_TASK;

// Values of dest_type.
enum {
    ZUVO_LUNBKP_DEST_NONE = 0,
    ZUVO_LUNBKP_DEST_NETWORK = 1,
    ZUVO_LUNBKP_DEST_INTERNAL = 2,
    ZUVO_LUNBKP_DEST_EXTERNAL = 3,
};

// 0 when both shares' real folders (the lower folder of an encrypted share) are the same path, another value
// when not; -1 on failure (0x0D00 for a NULL share).
int ZUVOBackupS2SSharePathCompare(const ZUVOSHARE *pShareA, const ZUVOSHARE *pShareB);
// Tells the replication tools that a share changed its folder or its automatic mounting. 0; -1 (0x0D00).
int ZUVOBackupS2SWatchedShareUpdate(const ZUVOSHARE *pOldShare, const ZUVOSHARE *pNewShare);
// Tells the replication tools that a share was deleted. 0; -1 (0x0D00).
int ZUVOBackupS2SWatchedShareDelete(const ZUVOSHARE *pShare);
// Clear the archive attribute of a folder or a file. 0; -1 with 0x0D00 or 0x0900.
int ZUVOBackupCleanDirArchiveBit(const char *szDir);
int ZUVOBackupCleanFileArchiveBit(const char *szFile);
// Reads the task of that section into pTask. The number of keys of the section; 0 when the file or the
// section is missing (pTask untouched); -1 on failure.
int ZUVOLunBkpTaskConfigGet(const char *szTaskName, ZUVO_LUNBKP_TASK *pTask);

#ifdef __cplusplus
}
#endif

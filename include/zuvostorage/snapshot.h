// The snapshot origin of a volume: a device-mapper "snapshot-origin" target "vol<N>-origin" over the device
// of "/volume<N>", so that snapshots can be taken of it. It is the SNAPSHOT_ORG layer of the virtual-space
// layers; "enable_snapshot_origin" of "/etc/zuvoinfo.conf" switches it on for all volumes.
#pragma once

#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// "vol<N>-origin" for "/volume<N>" (N of 1 or more), a new string freed with ZUVOSnapshotOriginStrFree; NULL.
char *ZUVOSnapshotOriginNameGet(const char *szVolumePath);
// "/dev/mapper/vol<N>-origin" for "/volume<N>"; NULL.
char *ZUVOSnapshotOriginDevPathGet(const char *szVolumePath);
void ZUVOSnapshotOriginStrFree(char *sz);
// The size of a device in 512-byte sectors; 0 when unknown.
long long ZUVOSnapshotOriginSectorsGet(const char *szDevPath);
// Creates the target of the volume over szUnderDev; 0 with its device path in the buffer, -1.
int ZUVOSnapshotOriginCreate(const char *szUnderDev, const char *szVolumePath, char *szBuf, int cbBuf);
// Creates the target unless the space records one, and records its device; 0 or -1.
int ZUVOSnapshotOriginEnsure(SPACE_INFO *pSpace, const char *szUnderDev);
// Gives the space's target the size of szUnderDev; 0 (also without a target) or -1.
int ZUVOSnapshotOriginResize(SPACE_INFO *pSpace, const char *szUnderDev);
// Removes the volume's target when szDevPath is its device path; 0 or -1.
int ZUVOSnapshotOriginRemove(const char *szVolumePath, const char *szDevPath);
// Removes the target the space records and forgets it; 0 (also without one) or -1.
int ZUVOSnapshotOriginDelete(SPACE_INFO *pSpace);
// Records the device of each volume of the list whose target exists; 0, -1 for an empty list.
int ZUVOSnapshotOriginDevFill(SPACE_INFO *pList);
// Clears the target nodes once after start-up; 0.
int ZUVOSnapshotOriginModuleInit(void);
// Puts the SNAPSHOT_ORG layer on a space, or takes it off; 0 or -1.
int ZUVOSnapshotOriginLayerCreate(SPACE_INFO *pSpace);
int ZUVOSnapshotOriginLayerDelete(SPACE_INFO *pSpace);
// The layer on or off for every volume; 0 or -1.
int ZUVOSnapshotOriginEnableAll(void);
int ZUVOSnapshotOriginDisableAll(void);

#ifdef __cplusplus
}
#endif

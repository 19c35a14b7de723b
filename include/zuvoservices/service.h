// Services that keep their data in a share or folder of their own: which names belong to services, which
// services the model supports, where each one's data lives (its link under "/var/services"), choosing,
// creating and changing the volume of that data, and keeping the links right when shares change.
#pragma once

#include <stdint.h>

#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

#ifdef __cplusplus
extern "C" {
#endif

// Service ids.
enum {
    ZUVO_SERVICE_WEB = 1,
    ZUVO_SERVICE_PHOTO = 2,
    ZUVO_SERVICE_NETBACKUP = 3,
    ZUVO_SERVICE_DOWNLOAD = 4,
    ZUVO_SERVICE_VIDEO = 5,
    ZUVO_SERVICE_MUSIC = 6,
    ZUVO_SERVICE_MYSQL = 7,
    ZUVO_SERVICE_PRINTER = 8,
    ZUVO_SERVICE_SURVEILLANCE = 9,
    ZUVO_SERVICE_HOMES = 10,
    ZUVO_SERVICE_PGSQL = 11,
};

// How a service keeps its data (shareType).
enum {
    ZUVO_SERVICE_TYPE_HIDDEN = 0,   // a hidden folder "@<name>"
    ZUVO_SERVICE_TYPE_SHARE = 1,    // an ordinary shared folder
    ZUVO_SERVICE_TYPE_DATABASE = 2, // "@database/<name>"
};

// Error codes of the service data (besides the core's and the shares').
enum {
    ZUVO_ERR_SERVICE_NO_VOLUME = 0x8300,  // no volume qualifies for the service's data
    ZUVO_ERR_SERVICE_NO_ROOM = 0x2500,    // too little space on the target volume
    ZUVO_ERR_SERVICE_NOT_LINK = 0xE200,   // the service link is no symbolic link
    ZUVO_ERR_SERVICE_NO_FOLDER = 0xA100,  // the folder to look into is missing or no folder
};

// The setting of one service.
typedef struct _tag_ZUVO_SERVICE_INFO {
    int32_t id;             // 1..11
    int32_t linked;         // 1 when the link exists and its target folder exists
    char name[52];          // the service's share or folder name
    char linkPath[104];     // the link below "/var/services"
    char linkTarget[52];    // what the link points to
    char volume[52];        // the volume that holds the data
    char folder[128];       // the data folder below the volume
    int32_t supported;      // 1 when the appliance supports the service
    int32_t shareType;      // ZUVO_SERVICE_TYPE_*
    int32_t serviceFlag;    // 1 for every service but the printer spool and "homes"; read by nothing here
    int32_t volumeKindMask; // ZUVO_VOLUME_* kinds that may hold the data (0 means internal)
    int32_t fsTypeMask;     // file-system codes that may not hold the data, bit 1 << code
    int32_t onExternal;     // 1 when volume is a USB or eSATA volume
} ZUVO_SERVICE_INFO;

// The id of the supported service whose share has that name (letter case ignored); 0 when the name is NULL
// or empty (0x0D00), names no service share, or the service is not supported.
int ZUVOServiceIdGet(const char *szServiceName);
// 1 when one of the service's support keys reads "yes", 0 otherwise (also for services without keys).
int ZUVOServiceSupportKeysGet(int id);

// Reads the setting of service id into pInfo. 1 when its link is valid, 0 when not, -1 (0x0D00 for an id
// outside 1..11 or NULL).
int ZUVOServiceSettingGet(int id, ZUVO_SERVICE_INFO *pInfo);
// Reads the link's target and the volume that holds it. 1 when the target is an existing folder, 0 when not or
// when there is no link, -1 (0x0D00, 0xE200 no link, 0x8000).
int ZUVOServiceVolumeGetByLink(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume,
                               int cbVolume);
// The parent folder of the share's path. 1; 0 when there is no such share; -1 for bad arguments (0x0D00).
int ZUVOServiceVolumeGetByShare(const char *szShareName, char *szVolume, int cbVolume);
// The first volume of the list (NULL: the mounted volumes of kindMask) that is mounted, writable, of a kind in
// kindMask, not excluded by fsMask and holds szFolder. 1 with its path; 0 when none; -1.
int ZUVOServiceDataSearch(const ZUVOVOLINFOLIST *pList, const char *szFolder, char *szVolume, int cbVolume,
                          int kindMask, int fsMask);
// The volume that holds the service's existing data. 1 with its path; 0 when there is none; -1.
int ZUVOServiceDataVolumeSearch(const ZUVOVOLINFOLIST *pList, const ZUVO_SERVICE_INFO *pInfo, char *szVolume,
                                int cbVolume);
// 0 when mask is 0 or bit 1 << fsType is clear (the volume is eligible), 1 when set, -1 for a code outside 0..6.
int ZUVOServiceVolumeTypeMatch(int fsType, int mask);
// 1 when the volume may take a new service folder, else 0.
int ZUVOServiceNewVolumeCheck(const ZUVOVOLINFOLIST *pVol);
// The volume for the service's data: where it lives already, else the first eligible one. 1 with its path; 0
// (-1 when the data search failed) with 0x8300 when none qualifies; -1 with 0x0D00 for bad arguments.
int ZUVOServiceNewVolumeDecide(const ZUVOVOLINFOLIST *pList, const ZUVO_SERVICE_INFO *pInfo, char *szVolume,
                               int cbVolume);
// ZUVOServiceNewVolumeDecide over the mounted volumes.
int ZUVOServiceNewVolumeDecideEx(const ZUVO_SERVICE_INFO *pInfo, char *szVolume, int cbVolume);
// Puts a service's data in place on its volume (the current one, else a chosen one). 0; -1.
int ZUVOServiceShareSet(int id);
// ZUVOServiceShareSet of the service of that name (exact). 0; -1.
int ZUVOServiceShareSetByName(const char *szShareName);
// Makes the service's data folder on szVolPath, moves its data there when it lived elsewhere, and points its
// link at it. 0; -1.
int ZUVOServiceSet(int id, const char *szVolPath);
// Creates the service's data share or folder at szSharePath. 0; -1.
int ZUVOServiceVolumeSet(ZUVO_SERVICE_INFO *pInfo, const char *szSharePath);
// Moves the service's data from its volume to szNewVolume. 0; -1.
int ZUVOServiceVolumeChange(ZUVO_SERVICE_INFO *pServ, const char *szNewVolume);
// Points the service's link at szTarget. 0; -1.
int ZUVOServiceLinkSet(int id, const char *szTarget);
// Removes the service's link (none there is fine). 0; -1.
int ZUVOServiceLinkRemove(int id);
// Re-links the services of a renamed share. 0; -1 only for NULL arguments (0x0D00).
int ZUVOServiceShareUpdate(const char *szOldName, const char *szNewName, const char *szNewPath);
// Removes the service's data (its share with the data, or its own folder). 0; -1.
int ZUVOServiceShareRemove(ZUVO_SERVICE_INFO *pInfo);
// The service's data folder name below a volume. 0; -1 (0x0D00, unknown type); the length needed, with
// 0x0200, when it does not fit.
int ZUVOServiceSharePathCompose(const ZUVO_SERVICE_INFO *pInfo, char *szBuf, int cbBuf);
// 1 when the folder holds nothing but "." and "..", else 0 (the error record tells an error).
int ZUVOServiceShareDirIsEmpty(const char *szFolder);

#ifdef __cplusplus
}
#endif

// Mounted volumes: the internal volumes, from the space listing and the mounted file systems, with their
// number and kind, device, mount path, sizes, file-system id and whether data may be written to them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One volume; allocated zero-filled, chains released with ZUVOVolInfoListFree.
typedef struct _tag_ZUVOVOLINFOLIST {
    int number;                   // N of the mount path
    int kind;                     // ZUVO_VOLUME_* (zuvostorage/volume.h)
    int container;                // internal: the space's container type; 8 for USB and eSATA records
    int fsId;                     // ZUVO_FS_*; -1 when an internal volume is not mounted
    char szDevice[32];            // the top-layer device, else the space's device
    int mounted;
    char szVolPath[32];           // "/volume1"
    unsigned long long availBytes;
    unsigned long long totalBytes;
    int writable;
    struct _tag_ZUVOVOLINFOLIST *pNext;
} ZUVOVOLINFOLIST;

// The internal volumes sorted by number (with blFirstOnly only the first space's); NULL on failure or when
// there are none.
ZUVOVOLINFOLIST *ZUVOMountVolInfoEnum(int blFirstOnly);
// Sorts a chain by number, ascending; returns the new head.
ZUVOVOLINFOLIST *ZUVOVolInfoListSort(ZUVOVOLINFOLIST *pList);
void ZUVOVolInfoListFree(ZUVOVOLINFOLIST *pList);
// 0 with the record of the volume that holds szPath copied into pInfo (when not NULL; its pNext is left
// NULL), -1.
int ZUVOMountVolInfoGet(const char *szPath, ZUVOVOLINFOLIST *pInfo);

#ifdef __cplusplus
}
#endif

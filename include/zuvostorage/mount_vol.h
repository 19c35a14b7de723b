// Mounted volumes: the internal volumes (from the space listing) and the file systems of attached USB and
// eSATA disks, with their number and kind, device, mount path, sizes, file-system id and whether data may be
// written to them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One volume; allocated zero-filled, chains released with ZUVOVolInfoListFree.
typedef struct _tag_ZUVOVOLINFOLIST {
    int number;                   // N of the mount path
    int kind;                     // ZUVO_VOLUME_* (zuvostorage/volume.h)
    int container;                // internal: the space's container type; 8 in USB and eSATA records of
                                  // ZUVOMountVolInfoGet, 0 in those of the USB and eSATA listings
    int fsId;                     // ZUVO_FS_*; -1 when an internal volume is not mounted
    char szDevice[32];            // the top-layer device, else the space's device; external: the file
                                  // system's device or the disk name
    int mounted;
    char szVolPath[32];           // "/volume1"
    unsigned long long availBytes;
    unsigned long long totalBytes;
    int writable;
    struct _tag_ZUVOVOLINFOLIST *pNext;
} ZUVOVOLINFOLIST;

// The mounted volumes of the kinds in kindMask (ZUVO_VOLUME_* bits; 0 means internal): internal ones, then
// USB and eSATA volumes put in front of them (eSATA only when an eSATA disk is attached). With blFirstOnly
// the listing stops at the first volume found. NULL when there is none or on failure.
ZUVOVOLINFOLIST *ZUVOMountVolAllEnum(int blFirstOnly, int kindMask);
// The internal volumes sorted by number (with blFirstOnly only the first space's); NULL on failure or when
// there are none.
ZUVOVOLINFOLIST *ZUVOMountVolInfoEnum(int blFirstOnly);
// Puts the volumes of the attached USB disks (eSATA disks) in front of pList and returns the new head; a
// listing that fails returns what it has built. With blFirstOnly the USB listing returns a non-empty pList
// as it is and stops after its first volume; the eSATA listing stops after the first disk with partitions.
ZUVOVOLINFOLIST *ZUVOMountVolUSBEnum(int blFirstOnly, ZUVOVOLINFOLIST *pList);
ZUVOVOLINFOLIST *ZUVOMountVolSATAEnum(int blFirstOnly, ZUVOVOLINFOLIST *pList);
// Sorts a chain by number, ascending; returns the new head.
ZUVOVOLINFOLIST *ZUVOVolInfoListSort(ZUVOVOLINFOLIST *pList);
void ZUVOVolInfoListFree(ZUVOVOLINFOLIST *pList);
// 0 with the record of the volume that holds szPath copied into pInfo (when not NULL; its pNext is left
// NULL), -1.
int ZUVOMountVolInfoGet(const char *szPath, ZUVOVOLINFOLIST *pInfo);
// 1 when the volume that holds szPath is mounted and writable, else 0 (0x0D00 for NULL, 0xBE00 for a path on
// no volume).
int ZUVOVolumeIsWritable(const char *szPath);

#ifdef __cplusplus
}
#endif

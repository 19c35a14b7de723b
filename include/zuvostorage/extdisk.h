// External-disk volumes: what the hot-plug handling mounted from one USB or eSATA disk (a file system on the
// whole disk, or one per partition), under which share each file system is exported, the name users see
// ("USB Disk 1 Partition 2"), sizes in MiB and a status.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Status of a disk or of one of its file systems.
enum {
    ZUVO_EXTDISK_STATUS_OK = 0,
    ZUVO_EXTDISK_STATUS_CORRUPT = 1,    // the mount options contain "corrupt"
    ZUVO_EXTDISK_STATUS_UNREADABLE = 2, // the disk cannot be read or identified, or statfs failed
};

// The most partition entries of one disk.
#define ZUVO_EXTDISK_MAX_PARTS 512

// The whole-disk file system of a disk; caller-owned, zero-filled by the readers. Sizes in MiB.
typedef struct {
    unsigned long long total;
    unsigned long long used;
    int status; // ZUVO_EXTDISK_STATUS_*
    char szShareName[128];
    char szSharePath[128];
    char szFSName[64];      // type of the mount ("fuseblk" as "ntfs")
    char szDisplayName[64]; // "USB Disk 1", "USB Crashed disk", "External SATA Disk"
    char szMountPoint[128];
} EXTDISK_VOL_INFO;

// One mounted file system of a disk. Sizes in MiB.
typedef struct {
    int partNum; // -1 for a file system on the whole disk
    int reserved;
    unsigned long long total;
    unsigned long long used;
    int status; // ZUVO_EXTDISK_STATUS_*
    char szShareName[128];
    char szSharePath[128];
    char szFSName[64];
    char szDisplayName[64]; // "USB Disk 1 Partition 2"
    char szMountPoint[128];
    int valid; // 1 for a filled entry
} EXTDISK_PART_ENTRY;

// All mounted file systems of one disk; caller-owned, zero-filled by the reader. The share-name pointers
// point into the record's own entries, so the record is never copied; at about 280 KB it belongs on the heap.
typedef struct {
    unsigned long long diskSize; // MiB (512-byte sectors divided by 2048)
    unsigned long long reserved1;
    int status;             // ZUVO_EXTDISK_STATUS_UNREADABLE; 0 when no partition is mounted
    int isBackupDisk;       // 1 for a backup disk
    int partCount;          // entries filled, at most ZUVO_EXTDISK_MAX_PARTS
    int diskNumber;         // N of "USB Disk " N; -1 when not found
    char szDisplayName[64]; // "USB Disk " N, "SD Card 1" or "External SATA Disk" N
    char reserved2[256];
    char szBkpFSName[64]; // file-system name of a backup disk whose id is 0 to 4
    char reserved3[128];
    char *rgszShareName[ZUVO_EXTDISK_MAX_PARTS]; // entry i's share name
    char reserved4[8];
    EXTDISK_PART_ENTRY parts[ZUVO_EXTDISK_MAX_PARTS];
} EXTDISK_PARTS_INFO;

// Every mounted file system of a disk (szDisk such as "sdq"); blUSB 1 for a USB disk, 0 for eSATA.
// 0 with the record filled; -1 with 0x0D00 or 0x0900 (mount table unreadable).
int ZUVOVolumePartsInfoGetByDev(const char *szDisk, EXTDISK_PARTS_INFO *pInfo, int blUSB);
// The first mounted file system of a USB disk. 0; -1 with 0x0D00 or 0x0900.
int ZUVODiskUSBDevGetVolInfo(const char *szDisk, EXTDISK_VOL_INFO *pInfo);
// The first mounted file system of an eSATA disk and the eSATA share that lies on it. 0; -1 with 0x0D00,
// 0x0200 or 0x0900.
int ZUVOSATAGetVolInfo(const char *szDisk, EXTDISK_VOL_INFO *pInfo);

#ifdef __cplusplus
}
#endif

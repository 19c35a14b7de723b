// Partitions of the appliance's disks: the layouts that have existed, recognising a disk's layout, creating
// system, data and logical partitions, deleting them, and reading one partition. Changes are made by the
// appliance's partitioning tool "/sbin/sfdisk". Starts and sizes are 512-byte sectors.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Partition type ids.
enum {
    ZUVO_PART_TYPE_LINUX = 0x83,
    ZUVO_PART_TYPE_SWAP = 0x82,
    ZUVO_PART_TYPE_RAID = 0xFD,
    ZUVO_PART_TYPE_EXTENDED = 0x0F,
};

// Partition-table kinds of ZUVOPartitionTableTypeGet.
enum {
    ZUVO_PART_TABLE_NONE = 1,
    ZUVO_PART_TABLE_MSDOS = 2,
    ZUVO_PART_TABLE_GPT = 3,
};

// Flags of ZUVOPartitionCreate.
enum {
    ZUVO_PART_CREATE_SYSTEM = 1,
    ZUVO_PART_CREATE_DATA = 2,
};

// Modes of ZUVOPartitionClean.
enum {
    ZUVO_PART_CLEAN_SYSTEM = 1,  // partitions 1 and 2
    ZUVO_PART_CLEAN_DATA = 2,    // partitions 3 to 128
    ZUVO_PART_CLEAN_ALL = 3,
};

// Modes of ZUVOPartitionExec.
enum {
    ZUVO_PART_EXEC_CREATE = 1,
    ZUVO_PART_EXEC_CREATE_DEFAULT = 2,
};

// One partition as the layouts describe it (24 bytes, compared field by field).
typedef struct {
    unsigned long long start;
    unsigned long long size;
    unsigned int type;
    unsigned int reserved;  // 0
} PARTITION_ENTRY;

// What ZUVOPartitionExec creates.
typedef struct {
    int num;
    int type;
    unsigned long long start;
    unsigned long long size;  // 0: to the end of the disk
} PARTITION_REQUEST;

// The size of partition num of szDisk (with or without "/dev/"), with its start and type stored; all ones
// (ULLONG_MAX) on failure.
unsigned long long ZUVOPartitionInfoGet(int num, const char *szDisk, unsigned long long *pStart, unsigned int *pType);
// Writes an MS-DOS partition-table signature; 0 or -1.
int ZUVOPartitionTableAdd(const char *szDiskPath);
// Deletes partitions (ZUVO_PART_CLEAN_*), then writes the table signature; 0 or -1.
int ZUVOPartitionClean(const char *szDiskPath, int mode);
// Wipes the md superblock of partition num of szDisk; 0 or -1.
int ZUVOPartitionZeroSuperblock(const char *szDisk, int num);
// Creates one partition by pPart on szDiskPath ("/dev/..."), mode ZUVO_PART_EXEC_*; 0 or -1.
int ZUVOPartitionExec(const char *szDiskPath, const PARTITION_REQUEST *pPart, int mode);
// The layout row of version (0 means 7) and blRaid for the model's built-in-storage flag; -1.
int ZUVOPartitionSupportBuildinStorage(int version, int blRaid);
// 1 with the layout version in *pVersion (when not NULL) when partitions 1 and 2 of szDisk match a layout,
// else 0.
int ZUVOPartitionCheckLayout(const char *szDisk, int blRaid, int *pVersion);
// The layout version of the system disks; 0 or -1.
int ZUVOPartitionSysMemberGet(int *pVersion);
// The number of disks of pDiskList, with their common layout version; -1.
int ZUVOPartitionLayoutGetByDisk(ZUVLSZLIST *pDiskList, int *pVersion);
// 0 with the table kind (ZUVO_PART_TABLE_*) of a device in *pType; -1.
int ZUVOPartitionTableTypeGet(const char *szDevPath, int *pType);
// Creates the system partitions and/or the data partition (ZUVO_PART_CREATE_*) by the layout *pVersion
// (NULL: the system disks' layout); 0 or -1.
int ZUVOPartitionCreate(const char *szDiskPath, int flags, const int *pVersion);
// Creates logical partition num (5 or more) of size sectors (0: the rest) and type; 0 or -1.
int ZUVOPartitionLogicalCreate(const char *szDiskPath, const int *pVersion, int num, unsigned long long size, int type);

#ifdef __cplusplus
}
#endif

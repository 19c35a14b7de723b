// Mounted file systems, from the kernel's mount table and statfs: which file system is mounted at a path, on
// which device, read-only or not, how large and how full; the mount points under a directory; the file-system
// kind of a path or a device. Everything here reads.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// File-system ids; the bit of an id (ZUVOFSTypeIndexGet) is 1 shifted left by it.
enum {
    ZUVO_FS_REISERFS = 0,
    ZUVO_FS_VFAT = 1,
    ZUVO_FS_EXT3 = 2,  // also every ext file system by magic, NFS and tmpfs
    ZUVO_FS_EXT4 = 3,  // by the mount type "ext4" or by the ext super block
    ZUVO_FS_NTFS = 4,  // also FUSE
    ZUVO_FS_CIFS = 5,
    ZUVO_FS_HFSPLUS = 6,
    ZUVO_FS_ISO9660 = 7,
    ZUVO_FS_UDF = 8,
};

// Access of a mounted file system.
enum {
    ZUVO_FS_ACCESS_RW = 1,
    ZUVO_FS_ACCESS_RO = 2,
};

// One mounted file system.
typedef struct {
    char szMountPath[256];            // the path asked for (the mount point)
    char szDevice[256];               // the mount source, such as "/dev/md2"
    unsigned long long availBytes;    // f_bavail times the block size
    unsigned long long totalBytes;    // f_blocks times the block size
    int access;                       // ZUVO_FS_ACCESS_*
    int type;                         // ZUVO_FS_*
} FS_INFO;

// Filter of ZUVOFSPathEnum. flags 0 keeps every entry; otherwise bit 1 keeps read-write mounts and bit 2
// read-only ones. szPrefix, when not NULL, keeps only mount points that begin with it.
enum {
    ZUVO_FS_FILTER_RW = 1,
    ZUVO_FS_FILTER_RO = 2,
};
typedef struct {
    const char *szPrefix;
    int flags;
} FS_PATH_FILTER;

// One slot per path of pPathList in *prgpFSInfo (NULL for a path that is not a mount point or whose file
// system is unknown); free each record with FSInfoFree and the array with free. The number of records, or -1.
int FSInfoGetAll(ZUVLSZLIST *pPathList, FS_INFO ***prgpFSInfo);
// The same for one path: positive with *ppFSInfo set when mounted, 0 with NULL when not, -1.
int FSInfoGet(const char *szPath, FS_INFO **ppFSInfo);
void FSInfoFree(FS_INFO *pFSInfo);
// Pushes the mount point of every entry of the mount table that passes pFilter (NULL: all); 0 or -1.
int ZUVOFSPathEnum(const FS_PATH_FILTER *pFilter, ZUVLSZLIST **ppList);
// 1 when some mount point equals szPath or lies below it, 0 when none does, -1.
int ZUVOFSHasMountPoint(const char *szPath);
// Bytes available to unprivileged users on the file system that holds szPath; 0 on failure.
unsigned long long ZUVOFSGetFSAvailSize(const char *szPath);
// The file-system id of the file system that holds szPath (with blUseCwd, of the working directory when the
// path does not exist); -1 when unknown or on failure.
int ZUVOGetFSType(const char *szPath, int blUseCwd);
// The id of a file-system name, case-sensitive; -1.
int ZUVOFSGetFSIDByName(const char *szName);
// The bit of a file-system name, 0 for an unknown one.
int ZUVOFSTypeIndexGet(const char *szName);
// ZUVO_FS_EXT3, ZUVO_FS_EXT4 or ZUVO_FS_HFSPLUS from the super block of a device; -1.
int ZUVOFSGetExtTypeByDevPath(const char *szDevPath);
// ZUVO_FS_EXT3 or ZUVO_FS_EXT4 of a device, else -1.
int ZUVOFSGetExtType(const char *szDevPath);
// ZUVOFSGetExtType of the device mounted at a volume path; -1.
int ZUVOFSGetExtTypeByFSPath(const char *szVolPath);
// The device of the "/volume" file system that holds szPath ("/dev/" paths are copied as they are); 0 or -1.
int ZUVOFSVolPathToDevPath(const char *szPath, char *szDevPath, int cbDevPath);
// 1 when the device carries the "ZuVoRs2Fs" signature, else 0.
int ZUVOFSRs2FsSignatureCheck(const char *szDev);

#ifdef __cplusplus
}
#endif

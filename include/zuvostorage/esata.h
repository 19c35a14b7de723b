// eSATA disks and backup disks: whether an eSATA disk is attached (the hot-plug table "/tmp/satatab"), and
// whether an external disk was prepared by the backup tools (one partition at sector 16065 behind a marker
// sector) with the file system it holds.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when "/tmp/satatab" names a disk (a first token longer than one character), else 0 (0x0A00 after a read
// error, with the answer found so far).
int ZUVOSATADevEnum(void);
// 0 when the disk is a backup disk, -1 when it is not or on failure. pBuf is a 512-byte sector buffer;
// *pFsId (ZUVO_FS_* of zuvostorage/fs.h) is stored once the partition table passes.
int ZUVOUSBBkpIsDevBkpDisk(const char *szDisk, void *pBuf, int *pFsId);
// 0 when sector 16064 of the disk holds the backup marker, -1 when not, unreadable, or for NULL arguments.
int ZUVOUSBBkpMarkerCheck(const char *szDisk, void *pBuf);

#ifdef __cplusplus
}
#endif

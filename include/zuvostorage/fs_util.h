// File-system tools that act on paths and on the progress files of long-running file-system jobs: the
// progress of a running resize and mkfs, the GUID and partition number of the external disk behind a volume
// path, the size of a directory tree and whether a folder fits on a target volume, "mkdir -p" with owner,
// group and mode, and the removal of ISO and network mounts below a folder.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The tag of a device in the names of the progress files: the path without "/dev/", every '/' made '.'
// (/dev/vg1/volume_1 gives vg1.volume_1). 0, or -1 for NULL, a size below 1 or a buffer too small.
int ZUVOFSProgressTagGet(const char *szDevPath, char *szBuf, int cbBuf);
// 0 with the percentage of the running resize of the device; -1 with 0.0 once no resize has run for about
// four seconds. Waits a second between looks.
int ZUVOFSExpandProgress(const char *szDevPath, float *pPercent);
// 0 with the work done and the total of the device's running mkfs; -1.
int ZUVOFSMkfsStatusGet(const char *szDevPath, unsigned long long *pullDone, unsigned long long *pullTotal);
// 1 with the GUID and partition number of the disk under a path on a USB or eSATA volume, 0 for a path on
// another volume, -1.
int ZUVOFSExtDevGuidPartNumGet(const char *szPath, char *szGuid, int cbGuid, int *pPartNum);
// The bytes of the regular files of the tree (names beginning '.' and their subtrees left out; links to
// folders are not entered); 0 on failure.
unsigned long long ZUVOFSGetFullDirSize(const char *szDirPath);
// 1 when the folder base/[middle/]name does not fit into the free space of the target's file system, 0 when
// it fits, -1 for bad arguments.
int CheckTargetFolderSize(const char *szName, const char *szMiddle, const char *szBase, const char *szTarget);
// Makes the folder and every missing parent, with mode (-1: 0777 under the caller's umask) and owner (both
// -1: none; one -1: the process's own). blReplace removes a non-folder in the way. *ppStop (when given)
// receives the position in szPath where the walk stopped. 0 or -1.
int ZUVOFSMkdirP(const char *szPath, char **ppStop, int blReplace, int uid, int gid, int mode);
// Removes, with "/usr/zuvo/bin/zuvomount --remove", the mounts of the types of fsMask (cifs, iso9660, udf)
// at szPath (mode 1: at it and below it); 0 or -1.
int ZUVOFSIsoRemoteUnmount(const char *szPath, int fsMask, int mode);

#ifdef __cplusplus
}
#endif

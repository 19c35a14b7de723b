// Copy and move of files and folder trees on the appliance, keeping what a file server cares about: permission
// bits, owner, times, DOS attribute bits, access-control lists and Mac metadata; FAT-safe names, collision
// names, and the two-step move of a folder to another volume through its "@tmp" folder.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include "zuvocore/stat.h"

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the copy code (besides the core's).
enum {
    ZUVO_ERR_COPY_IO = 0x0600,        // missing path or I/O error
    ZUVO_ERR_COPY_NO_NAME = 0x0800,   // no free collision name
    ZUVO_ERR_COPY_QUOTA = 0x2400,     // quota exceeded
    ZUVO_ERR_COPY_CLEAN = 0x3900,     // a folder of the two-step move was not cleared
    ZUVO_ERR_COPY_PLACE = 0x3A00,     // the staged copy was not moved into place
    ZUVO_ERR_COPY_COPY = 0x3B00,      // a copy into the staging folder (or a short write) failed
    ZUVO_ERR_COPY_STAGING = 0x3C00,   // the staging folder was not made
    ZUVO_ERR_COPY_IS_DIR = 0xA200,    // the destination is a folder
    ZUVO_ERR_COPY_EXISTS = 0xA300,    // the destination exists
    ZUVO_ERR_COPY_FAT_SIZE = 0xA400,  // the file is too large for FAT
    ZUVO_ERR_COPY_CANCELLED = 0xA600, // cancelled during the data copy
    ZUVO_ERR_COPY_NAME_TOO_LONG = 0xC300,
};

// Options of a copy, owned by the caller; NULL stands for all fields 0.
typedef struct _tag_ZUVO_COPY_OPT {
    int32_t overwrite;         // existing destination file: 1 rewrite, 0 skip (done), -1 fail with 0xA300
    int32_t move;              // rename first, remove the source after a copy
    int32_t stopOnError;       // the first failing entry of a folder copy ends it
    int32_t keepOwner;         // 1: the source's owner and group
    int32_t copyAcl;           // copy the access-control list after each file and folder
    int32_t enforceAclInherit; // single-file copy: enforce ACL inheritance on the destination
    int32_t clearArchiveBit;   // clear the DOS archive bit of the source after the copy
    void (*progress)(int64_t llDone, int64_t llFileDone);
    void (*onError)(const char *szPath, int err);
    int (*isCancelled)(void);
    int (*makeName)(const char *szTaken, char *szBuf, int cbBuf);
    int32_t eaFlag;       // side-file flag of ZUVOEACopy
    uint32_t uid;         // owner of copies made as root (0: 1024)
    uint32_t gid;         // group of copies made as root (0: 100)
    int32_t noMediaIndex; // 1: the media index is not told
} ZUVO_COPY_OPT;

// Copies or moves a folder tree; the destination is created or merged into (its parent must exist). 0; -1.
int ZUVOCopyFileCopyDirectory(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt);
// Copies or moves one file, then clears the source's archive bit and enforces ACL inheritance when asked. 0; -1.
int ZUVOCopyFileCopyEx(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt);
// The file copier: fsTypeDst -1 finds the destination's file system; blFileIndex goes to ZUVOEACopy. 0; -1.
int ZUVOCopyFileCopy(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, int fsTypeDst, int blFileIndex);
// Copies llSize bytes (more when the file grew, fewer when it shrank) between two descriptors. 0; -1.
int ZUVOCopyFileCopyFd(int fdSrc, int fdDst, int64_t llSize, void (*progress)(int64_t, int64_t), int (*cancel)(void));
// Opens szPath (links and FIFOs are never followed into), fills the records given and checks that it is a
// regular file. The descriptor; -1.
int ZUVOCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat64 *pSt, ZUVOSTAT *pZuvoSt);
// The absolute path with the characters FAT refuses replaced by '-' in its last component. 0; -1.
int ZUVOCopyStrReplaceFatReservedChar(const char *szPath, char *szBuf, int cbBuf);
// The first free name "<path> (n)" or "<path without extension> (n).<extension>", n from 1 to 98. 0; -1.
int CopyUniqueNameGet(const char *szPath, char *szBuf, int cbBuf);
// Moves (blKeepSrc: copies) a folder to another volume through "@tmp" beside the destination. 0; -1.
int ZUVOCopyDirToExternal(const char *szSrc, const char *szDst, int blKeepSrc, const ZUVO_COPY_OPT *pOpt);

// Internals of the copy, exported for the module's own files and its tests.
int CopyDirectoryRecursive(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, int fsTypeSrc,
                           int fsTypeDst, int blFileIndex);
// 1 when szPath lies below a share's top folder (/volumeN/share/...), else 0.
int CopyVolumePathCheck(const char *szPath);
// Writes the whole buffer. Its length; -1 on the first failed write.
int64_t CopyWriteAll(int fd, const void *pBuf, int64_t cbBuf);
// The two steps of ZUVOCopyDirToExternal: the copy into a staging folder of its own below "@tmp" beside the
// destination (its staged copy's path written into szStaged), and the place step that puts it in place.
int CopyDirToTmp(const char *szSrc, const char *szDst, const ZUVO_COPY_OPT *pOpt, char *szStaged, int cbStaged);
int CopyDirFromTmp(const char *szSrc, const char *szDst, const char *szStaged, int blKeepSrc);

#ifdef __cplusplus
}
#endif

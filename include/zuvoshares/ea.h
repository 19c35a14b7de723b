// Mac metadata of files on shares: the paths of their side files in "@eaDir" folders and of their AppleDouble
// "._" files, the folders' creation, the extended-attribute calls with the resource fork mapped onto the
// file system's fork path, the EA stream file (AppleDouble version 2 with the attribute table), and the
// conversion of side files that older releases left.
#pragma once

#include <dirent.h>
#include <stdint.h>

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Side-file names of a file.
#define ZUVO_EA_STREAM_NAME "ZuvoEAStream"
#define ZUVO_EA_RESOURCE_NAME "ZuvoResource"
// The name older releases gave the resource fork in a per-file folder.
#define ZUVO_EA_OLD_RESOURCE_NAME "ZUVO:Resource"
// Attribute names with a meaning of their own.
#define ZUVO_EA_RESOURCE_FORK_XATTR "com.apple.ResourceFork"
#define ZUVO_EA_FINDER_INFO_XATTR "com.apple.FinderInfo"

// Error codes of the metadata code.
enum {
    ZUVO_ERR_EA_REMOVE = 0x3900,        // a side file or folder was not deleted
    ZUVO_ERR_EA_MKDIR = 0x3C00,         // an "@eaDir" folder was not created
    ZUVO_ERR_EA_NO_COMPONENT = 0x9A00,  // the last component of a path cannot be taken
    ZUVO_ERR_EA_RANGE = 0xBF00,         // a value does not fit the caller's buffer
    ZUVO_ERR_EA_NAME_TOO_LONG = 0xC300, // a side-file path does not fit
};

// Layouts of the "@eaDir" paths (type argument): 0 <dir>/@eaDir/<name>/<stream>, 1 <dir>/@eaDir/<name>@<stream>;
// any other value <dir>/@eaDir/<stream>.
enum {
    ZUVO_EA_TYPE_FOLDER = 0,
    ZUVO_EA_TYPE_FLAT = 1,
};
// Families of side files (layout argument).
enum {
    ZUVO_EA_LAYOUT_EADIR = 0,
    ZUVO_EA_LAYOUT_ADOUBLE = 1,
};

// Longest path the side-file operations return.
#define ZUVO_EA_MAXPATH 4095

// The "@eaDir" side-file path of one stream of szPath. 0; -1 (0x0D00, 0x0200, 0xC300 with ENAMETOOLONG).
int EAPath(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf);
// The "@eaDir" folder of szPath: type 0 <dir>/@eaDir/<name>, else <dir>/@eaDir. 0; -1 (0x0D00 with ENOENT,
// 0xC300 with ENAMETOOLONG, 0x0200).
int ZUVOEADirPath(int type, const char *szPath, char *szBuf, int cbBuf);
// "._" in front of the path text (type non-zero, stream given; neither enters the result). 0; -1.
int EAAdoublePath(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf);
// Layout 0 EAPath, 1 EAAdoublePath. 0; -1 (0x0D00 for another layout).
int ZUVOEAPathGet(int type, const char *szPath, const char *szStream, char *szBuf, int cbBuf, int layout);
// The AppleDouble file beside szPath, <dir>/._<name>. 0; -1 (0x0D00, 0xC300 for a name of more than 253 bytes
// or a result that does not fit the buffer).
int ZUVOEAADPath(const char *szPath, char *szBuf, int cbBuf);
// Creates an "@eaDir" folder (with blWithParent, its parent first) as effective user 0. 0; -1.
int ZUVOEAMkdir(int blWithParent, const char *szEADirPath);
// Creates one metadata folder with its access rules; an existing folder is success. 0; -1.
int EAMkdirOne(const char *szEADirPath);
// Opens the "@eaDir" side file of a stream (creating its folder with O_CREAT); old side files are converted
// first when the current one is missing. The descriptor; -1.
int ZUVOEAOpen(int type, const char *szPath, const char *szStream, int flags);
// Opens the AppleDouble side file (never created). The descriptor; -1 (0x0700 with ENOENT when missing).
int EAOpenAdoubleFile(int type, const char *szPath, const char *szStream, int flags);
// Layout 0 ZUVOEAOpen, 1 EAOpenAdoubleFile; -1 with 0x0D00 and ENOENT otherwise.
int ZUVOEAOpenByLayout(int type, const char *szPath, const char *szStream, int flags, int layout);
// 1 when the name (of a path beginning '/', its last component) is a hidden metadata folder, ignoring case;
// 0 otherwise; -1 for NULL (or 0x9A00 when the last component cannot be taken).
int ZUVOEAIsHiddenDir(const char *szName);
// The same for a bare name.
int ZUVOEAIsHiddenDirName(const char *szName);
// Appends "@eaDir" and "@tmp" to the list. 0; -1.
int ZUVOEAHiddenDirEnum(ZUVLSZLIST **ppList);

// Appends the names of the extended attributes of szPath (links followed); a file without any empties the
// list. 0; -1 (0x0D00, 0x0100, 0x2A00).
int ZUVOEAXattrEnum(const char *szPath, ZUVLSZLIST **ppList);
// The value's length (copied into szValue when cbValue > 0); -1. The resource-fork name reads the fork.
int ZUVOEAXattrGet(const char *szPath, const char *szName, void *szValue, int cbValue);
// Sets an attribute (flags 1 create only, 2 replace only). 0; -1.
int ZUVOEAXattrSet(const char *szPath, const char *szName, const void *szValue, int cbValue, int flags);
// The resource fork of szPath, read whole: its size; -1.
int EAXattrRead(const char *szPath, void *szValue, int cbValue);
// Replaces the resource fork of szPath. 0; -1.
int EAXattrWrite(const char *szPath, const void *szValue, int cbValue, int flags);

// One attribute of an EA stream file.
typedef struct _tag_ZUVOEASENTRY {
    uint32_t offset; // file offset of the value
    uint32_t length; // length of the value
    uint16_t flags;  // kept as read
    uint8_t nameLen; // length of the name with its NUL
    char *szName;    // allocated
} ZUVOEASENTRY;

// Size of the header image and of the Finder information.
#define ZUVO_EAS_HEADER_SIZE 120
#define ZUVO_EAS_FINDER_INFO_SIZE 32

// Lock states of a stream handle.
enum {
    ZUVO_EAS_LOCK_READ = 0,
    ZUVO_EAS_LOCK_WRITE = 1,
    ZUVO_EAS_UNLOCK = 2,
};

// Flags of ZUVOEASWrite.
enum {
    ZUVO_EAS_WRITE_REPLACE = 1,  // an existing attribute may be changed
    ZUVO_EAS_WRITE_EXISTING = 2, // the attribute must already exist
};

// An open EA stream file: the first 120 bytes of the file (big-endian fields), the attribute table, the
// caller's descriptor (never closed here) and the record-lock state.
typedef struct _tag_ZUVOEASTREAM {
    unsigned char header[ZUVO_EAS_HEADER_SIZE];
    ZUVOEASENTRY *pEntries;
    int nAlloc; // slots of pEntries
    int fd;
    int lockType; // ZUVO_EAS_LOCK_READ, ZUVO_EAS_LOCK_WRITE or ZUVO_EAS_UNLOCK
} ZUVOEASTREAM;

// Opens the stream of fd under a read (0) or write (1) lock. The handle; NULL (0x0D00, 0x0200, 0x0400, 0x0A00
// for a file that is short or not a stream file).
ZUVOEASTREAM *ZUVOEASOpen(int fd, int lockType);
// Frees the handle and releases its lock. 0; -1 (0x0D00, or the unlock failed).
int ZUVOEASClose(ZUVOEASTREAM *pStream);
// A record lock over the whole file without waiting: 0 read, 1 write, 2 unlock. 0; -1 (0x0400).
int ZUVOEASLockSet(ZUVOEASTREAM *pStream, int lockType);
// Reads the header image of a non-empty file. 0; -1 (0x0A00).
int EASOpenFile(ZUVOEASTREAM *pStream);
// The number of attributes of the stream file fd; 0 for an empty file; -1.
int ZUVOEASAttrCount(int fd);
// Index of the attribute named szName, searched from the last; -1 (0x2000).
int ZUVOEASSearch(const ZUVOEASTREAM *pStream, const char *szName);
// Writes cbData bytes at byte position of the attribute's value (created when absent). size; -1; 0 when the
// attribute exists, cbData is 0 and ZUVO_EAS_WRITE_REPLACE is not given (errno EEXIST).
int ZUVOEASWrite(ZUVOEASTREAM *pStream, const char *szName, const void *pData, int cbData, int position, int flags);
// Moves attribute index last in the table (or removes it) and reads every value in the new order into pBuf.
// 0; -1 (0x0D00, 0x0100, 0x0A00).
int ZUVOEASUpdateEntry(ZUVOEASTREAM *pStream, int index, void *pBuf, int cbBuf, int blRemove);
// Writes the header and the entry table; the file offset is left at data start. 0; -1 (0x0D00, 0x0B00).
int ZUVOEASWriteHeader(ZUVOEASTREAM *pStream);
// fsync. 0; -1 (0x2A00).
int ZUVOEASFlush(ZUVOEASTREAM *pStream);
// Grows the table by count slots (5 for 0). 0; -1 (0x0D00, 0x0200).
int ZUVOEASAllocEntry(ZUVOEASTREAM *pStream, int count);
// 0 or 1, the descriptor with the Finder information; -1 (0x0A00).
int ZUVOEASGetFinderInfoIndex(const ZUVOEASTREAM *pStream);
// The end of the Finder information (the present start of the resource fork) and the fork's length. 0; -1.
int EASFinderInfoPrepare(const ZUVOEASTREAM *pStream, uint32_t *pFinderInfoEnd, uint32_t *pOtherLength);
// Moves the resource fork from oldStart to newStart when they differ. 0; -1 (only logged).
int EASMoveRForkIfNeeded(ZUVOEASTREAM *pStream, uint32_t newStart, uint32_t oldStart, uint32_t length);
// Copies length bytes inside fd in 16 KiB chunks, from the end when blBackward. 0; -1 (only logged).
int EASMoveRFork(int fd, uint32_t length, uint32_t dstOffset, uint32_t srcOffset, int blBackward);
// Copies every attribute of one stream file into another. 0; -1 minus the number of attributes not copied;
// -1 for a bad descriptor or a stream that does not open.
int ZUVOEASWriteToFd(int fdSrc, int fdDst);

// Results of the conversions of old side files.
enum {
    ZUVO_EA_UPGRADE_DONE = 0,
    ZUVO_EA_UPGRADE_EXISTS = 1,  // the new side file exists already
    ZUVO_EA_UPGRADE_NOTHING = 2, // there is nothing to convert
};

// Converts the old side files of one stream of szPath. 0, 1, 2 (above); -1 (0x0D00 for a stream not handled).
int ZUVOEAUpgrade(const char *szPath, const char *szStream);
int EAUpgradeEAStream(const char *szPath);
int EAUpgradeResource(const char *szPath);
int EAUpgradeColonName(const char *szPath, const char *szStream);
// The next entry name of an open folder other than "." and ".." (in a process-wide buffer); NULL at the end.
const char *EAUpgradeDirRead(DIR *pDir);
// 0 when szPath is an AppleDouble file of an existing file; -1 (0x0D00, 0x0200), -2 not a "._" name, -3 not
// readable or another magic, -4 the file it belongs to is missing.
int ZUVOEACheckADFile(const char *szPath);
// 1 when szDir holds szAdName without its "._" (links not followed), else 0.
int EAADTargetExists(const char *szDir, const char *szAdName);

// Which index queues hear of a rename or removal; a NULL record asks for both.
typedef struct _tag_ZUVOEAINDEXOPT {
    int32_t blFileIndex;  // 1: file-index events
    int32_t blMediaIndex; // 1: media-index events
} ZUVOEAINDEXOPT;

// Moves the metadata of a path that got a new name (the file itself was renamed already) and queues the
// rename; fsType -1 finds the file system from the new path. 0; a negative sum of the step results; -1
// (0x0D00, or a file system that cannot be told).
int ZUVOEARename(const char *szOldPath, const char *szNewPath, int fsType, const ZUVOEAINDEXOPT *pOpt);
// The FAT and NTFS form: moves the "._" file (and an old per-file folder). 0; -1 for a missing path.
int EARenameAdouble(const char *szOldPath, const char *szNewPath, const ZUVOEAINDEXOPT *pOpt);
// Moves one flat side file (layout 1, with its stream) or the per-file folder (layout 0) to the new name.
// 0; -1 (0x0D00, 0x2800).
int EARenameOne(int layout, const char *szOldPath, const char *szNewPath, const char *szStream);
// Sets the DOS archive attribute of a file. The fcntl result; -1 when the file does not open.
int EASetArchiveBit(const char *szPath);
// Removes the metadata of a path and queues the removal. 0; -1 (0x0D00, 0x2A00, 0x3900).
int ZUVOEARemove(const char *szPath, int fsType, const ZUVOEAINDEXOPT *pOpt);
// ZUVOEARemove keeping the EA stream: only the resource fork goes.
int ZUVOEARemoveResourceOnly(const char *szPath, int fsType);
// Removes the side files of a path in one layout, then the "@eaDir" folder when nothing but ".cover" is left.
// 0; -1 (0x0D00, 0x3900).
int EARemoveOne(int layout, const char *szPath);
// Removes the "@eaDir" folder named by the path up to its first "@eaDir" when it holds at most a ".cover"
// file. 0 removed or missing; -1 kept or failed.
int EARemoveCover(const char *szPath);

// Carries the Mac metadata of one path after its data was copied or moved (blMove), in the form the
// destination's file system keeps; blSideFile also carries the old per-file folder; the two index flags choose
// the queues told. A file-system code of -1 is found out. 0; -1.
int ZUVOEACopy(const char *szSrc, const char *szDst, int blMove, int blSideFile, int fsSrc, int fsDst,
               int blFileIndex, int blMediaIndex);
// The stream and resource part of ZUVOEACopy by the pair of file systems. 0; -1; -2.
int EACopyUpgrade(const char *szSrc, const char *szDst, int blMove, int fsSrc, int fsDst);
// Converts (mode 0 for FAT with name checks, 1 without) or copies (2; 3 after the name checks) an AppleDouble
// file. 0; -1, -2, -5, -9, -13, -14, -32 (icon name), -33 (refused character).
int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode);
// Copies one flat side file to the destination's name (with blMove, deletes the source's). 0; -1.
int EACopyFile(const char *szSrc, const char *szDst, const char *szStream, int blMove);
// Layout 1: the "@eaDir" folder beside szPath exists; layout 0: szPath has an empty per-file folder. The
// folder's path in szBuf. 0; -1.
int EACopyRemoveTarget(int layout, const char *szPath, char *szBuf, int cbBuf);
// Flat side files of szSrc to extended attributes of szDst. 0; -1; -1 minus the attributes that failed.
int EACopyEAStream(const char *szSrc, const char *szDst, int blMove);
// szSrc's stream file into szDst's AppleDouble file. 0; -1; -2.
int EACopyStreamToStream(const char *szSrc, const char *szDst);
// The attributes of szSrc's AppleDouble file into szDst's stream file. 0; -1; -2.
int EACopyStreamMerge(const char *szSrc, const char *szDst);

#ifdef __cplusplus
}
#endif

// File status, times and temporary files: existence and directory tests, directory listings, empty and
// temporary files, and the extended status and time calls, which add a file's creation time, its DOS
// attribute word and a look-up of a path without regard to letter case to what stat gives.
#pragma once

#include <stdio.h>
#include <sys/types.h>
#include <time.h>

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Flags of the extended stat calls (ZUVLCFileStat and its variants); they may be combined.
enum {
    ZUVOST_FLAG_STAT = 0x1,        // fill the ordinary stat fields
    ZUVOST_FLAG_DOS_ATTR = 0x2,    // fill the DOS attribute word
    ZUVOST_FLAG_CREATE_TIME = 0x8, // fill the creation time
};
// Look the path up without regard to letter case.
#define ZUVOST_IS_CASELESS 0x10000000

// Bits of the DOS attribute word that the file server keeps per file.
enum {
    ZUVO_DOS_ATTR_ARCHIVE = 0x2,
    ZUVO_DOS_ATTR_HIDDEN = 0x4,
    ZUVO_DOS_ATTR_SYSTEM = 0x8,
};

// The record of the extended stat calls. Fields that the flags did not ask for are left as the caller set them
// (callers zero the record first). A creation time whose seconds are 0 or -1 means the file system has none.
typedef struct _tag_ZUVOSTAT {
    unsigned long long st_dev;
    unsigned long long st_ino;
    unsigned int st_mode;
    unsigned int st_nlink;
    unsigned int st_uid;
    unsigned int st_gid;
    unsigned long long st_rdev;
    long long st_size;
    long st_blksize;
    long long st_blocks;
    struct timespec st_atim;  // access
    struct timespec st_mtim;  // modification
    struct timespec st_ctim;  // status change
    struct timespec st_crtim; // creation
    unsigned int st_dosattr;  // ZUVO_DOS_ATTR_* bits
    unsigned int reserved[7]; // zero
} ZUVOSTAT;

// Flags of ZUVLCFileUTime.
enum {
    ZUVLC_UTIME_ACCESS_MODIFY = 0x1, // set access and modification times (pTime[0], pTime[1])
    ZUVLC_UTIME_CREATE = 0x2,        // set the creation time (pTime[2])
    ZUVLC_UTIME_NOFOLLOW = 0x1000,   // of a symbolic link itself
    ZUVLC_UTIME_LOG = 0x2000,        // log a failure
};

// Flags of ZUVLCFileEnumDir (besides those of ZUVLCFileLineMatch for the pattern).
enum {
    ZUVLC_ENUM_DIR = 0x40,  // take directories
    ZUVLC_ENUM_FILE = 0x80, // take regular files (neither bit: both kinds)
};

// 1 when szPath (links followed) is a regular file, else 0 (also for NULL).
int ZUVLCFileExist(const char *szPath);
// 1 when szPath is a directory, else 0; a NULL or relative path or one of one character gives 0 with 0x0D00.
int ZUVLCFileCheckDir(const char *szPath);
// Pushes the names of the directories and/or regular files of szDir (those matching szPattern, when given, as
// ZUVLCFileLineMatch decides with flags) into *ppList. The list's item count; -1 with 0x0D00 or 0x0900.
int ZUVLCFileEnumDir(const char *szDir, const char *szPattern, ZUVLSZLIST **ppList, int flags);
// 0 when szPath is a regular file or was created empty; -1 on failure.
int ZUVLCFileTouch(const char *szPath);
// A stream open for writing on a new file made from szTemplate (ending "XXXXXX", changed in place), mode 0600.
// NULL with 0x0D00 or 0x0900.
FILE *ZUVLCFileTempfileOpen(char *szTemplate);
// remove(), rename() and unlink(), with their results.
int ZUVLCFileRemove(const char *szPath);
int ZUVLCFileRename(const char *szOld, const char *szNew);
int ZUVLCFileUnlink(const char *szPath);

// Extended stat of a path (links followed). 0; -1 with 0x0D00 (NULL argument, or ZUVOST_IS_CASELESS in flags)
// or 0x0A00 (the call failed).
int ZUVLCFileStat(const char *szFilePath, int flags, ZUVOSTAT *pSt);
// As ZUVLCFileStat, the path looked up without regard to letter case.
int ZUVLCFileStatCaseless(const char *szFilePath, int flags, ZUVOSTAT *pSt);
// As ZUVLCFileStat without following a final symbolic link.
int ZUVLCFileLStat(const char *szFilePath, int flags, ZUVOSTAT *pSt);
int ZUVLCFileLStatCaseless(const char *szFilePath, int flags, ZUVOSTAT *pSt);
// As ZUVLCFileStat on a descriptor; a negative fd or NULL pSt is 0x0D00, ZUVOST_IS_CASELESS 0xD900.
int ZUVLCFileFStat(int fd, int flags, ZUVOSTAT *pSt);
// 0 and the creation time of szFilePath in *pTimeSpec (when the file system keeps none: the earliest of the
// times of pStOpt, or of the file when pStOpt is NULL); -1 with 0x0D00 or 0x0A00.
int ZUVLCFileCreateTimeGet(const char *szFilePath, const ZUVOSTAT *pStOpt, int bCaseless, struct timespec *pTimeSpec);
// Sets times of szFilePath; pTime holds access, modification and creation time (NULL with flag 1 alone: now).
// 0; -1 with 0x0D00, 0xD900 (not permitted) or 0x8100.
int ZUVLCFileUTime(const char *szFilePath, int flags, const struct timespec *pTime);

#ifdef __cplusplus
}
#endif

// The file index and the media index: which indexing features the model supports, the per-share file-index
// queue and database with the notification of the file-index daemon, the system-wide media-index queue, and
// the file-indexing switch of a share.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the index code.
enum {
    ZUVO_ERR_VOLUME_NOT_FOUND = 0x8300,  // the volume of a share path was not found
    ZUVO_ERR_FINDEX_UNSUPPORTED = 0xD100, // the model has no file indexing
    ZUVO_ERR_FINDEX_OFF = 0xD200,         // the share does not have file indexing on
};

// Operations of ZUVOIndexFindexAdd: the letter of the queue line.
enum {
    ZUVO_FINDEX_ADD_COPY = 1,      // "a:" a path copied in with its metadata
    ZUVO_FINDEX_DEL_MOVE = 2,      // "d:" the source of a move whose metadata could not follow
    ZUVO_FINDEX_ADD = 3,           // "A:" a path moved in with its metadata
    ZUVO_FINDEX_RENAME = 4,        // "N:" new path, old path
    ZUVO_FINDEX_UPDATE = 5,        // "U:"
    ZUVO_FINDEX_DELETE = 6,        // "D:"
    ZUVO_FINDEX_TOUCH = 7,         // the queue is opened and locked, nothing is written
    ZUVO_FINDEX_REINDEX = 8,       // "R:" the whole share again
};

// Operations of ZUVOIndexFindexNotify.
enum {
    ZUVO_FINDEX_NOTIFY_ON = 0,
    ZUVO_FINDEX_NOTIFY_OFF = 1,
};

#define ZUVO_FINDEX_DB_NAME "ZUVO@.fileindexdb"
#define ZUVO_FINDEX_QUEUE_NAME "ZUVO@file_index_queue"
#define ZUVO_FINDEX_SOCKET "/tmp/fileindexd.sck"

// The support flags of the model, read once per process from "/etc.defaults/zuvoinfo.conf": 1 when the key
// reads "yes" ignoring case, else 0.
int IndexIsFileIndexSupported(void);
int IndexIsPhotoPersonalSupported(void);
int IndexIsVideoQuaySupported(void);
int IndexIsMediaServiceSupported(void);
int IndexIsPhotoSupported(void);
// Reads the five flags; returns the file-index flag.
int IndexSupportFlagsInit(void);
// 1 when photo, media service, video or personal photo support is on, else 0.
int IndexIsMediaIndexSupported(void);

// 1 when the volume of the share's index database has at least 10 MiB available to users, 0 when less;
// -1 (0x8300 volume not found, statfs failed).
int ZUVOIndexFindexIsSpaceEnough(const char *szSharePath);
// Tells the file-index daemon that indexing of the share was switched on (0) or off (1). 0; -1 (0xD100,
// 0x0900, 0x0B00, 0x0A00; a negative answer without a code).
int ZUVOIndexFindexNotify(const char *szShareName, int op);
// Appends the event line of op for szPath (for a rename the new path; szPath2 the old one) to the queue of
// the share that holds it. 0 appended or nothing due; -1 (0xD100, 0xD200, 0x0D00, or a queue failure).
int ZUVOIndexFindexAdd(const char *szPath, const char *szPath2, int op);
// 1 when the share that holds the path has file indexing on, else 0.
int ZUVOIndexFindexIsShareIndexed(const char *szPath);

// Modes of the media-index queue: the letter of the line.
enum {
    ZUVO_INDEX_FILE_ADD = 1,     // "a:"
    ZUVO_INDEX_FILE_DEL = 2,     // "d:"
    ZUVO_INDEX_DIR_ADD = 3,      // "A:"
    ZUVO_INDEX_FILE_RENAME = 4,  // "n:" new path, old path
    ZUVO_INDEX_DIR_DEL = 7,      // "D:"
    ZUVO_INDEX_O_UPPER = 8,      // "O:"
    ZUVO_INDEX_O_LOWER = 9,      // "o:"
    ZUVO_INDEX_DIR_RESCAN = 10,  // "R:"
    ZUVO_INDEX_DIR_RENAME = 11,  // "N:" new path, old path
};

#define ZUVO_MEDIA_INDEX_QUEUE "/var/spool/zuvo_indexing_queue"

// ZUVOIndexAddEx without a user prefix.
int ZUVOIndexAdd(const char *szPath, const char *szPath2, int mode);
// ZUVOIndexAddEx for a folder: mode 2 becomes 7.
int ZUVOIndexAddDir(const char *szPath, int mode);
// Queues the media-index event of mode for szPath (for a rename the new path, szPath2 the old one) when media
// indexing covers it, with the prefix "<user>:<flag>:" when szUser is given. 0 queued or nothing due; -1
// (0x0D00 for a missing path or rename partner, or the line could not be written).
int ZUVOIndexAddEx(const char *szPath, const char *szPath2, int mode, const char *szUser, int flag);

// Turns file indexing of a share on (1) or off (any other mode). 0; -1.
int ZUVOShareFindexSet(int mode, const char *szName);
// The share's index-database path. Its length; -1.
int ZUVOShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen);
// The share's index-queue path. Its length; -1.
int ZUVOShareFindexQueuePathGet(const char *szName, char *szOutQuenePath, int cbOutLen);

#ifdef __cplusplus
}
#endif

// Shared folders: the share record, its packed form as a cache value, its status bits and default flags, and
// the rules for share names.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "zuvoshares/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

// Default access of a share (fType).
enum {
    ZUVO_SHARE_TYPE_READ = 1,       // everyone may read
    ZUVO_SHARE_TYPE_READ_WRITE = 2, // everyone may read and write
    ZUVO_SHARE_TYPE_NONE = 4,       // no access beyond the lists
};

// Bits of the flag word.
enum {
    ZUVO_SHARE_ENC_MASK = 0x03, // encryption status: 0 plain, 2 mounted, 3 locked
    ZUVO_SHARE_ENC_MOUNTED = 0x02,
    ZUVO_SHARE_ENC_LOCKED = 0x03,
    ZUVO_SHARE_AUTODECRYPT = 0x04,
    ZUVO_SHARE_BLOCKED = 0x08,
    ZUVO_SHARE_SERVICE = 0x10,
    ZUVO_SHARE_MEDIAINDEX = 0x20,
    ZUVO_SHARE_FILEINDEX = 0x40,
    ZUVO_SHARE_EDIT_ACL = 0x80,
    ZUVO_SHARE_RECYCLE = 0x100,
    ZUVO_SHARE_RECYCLE_ADMIN = 0x200,
    ZUVO_SHARE_HIDE_UNREADABLE = 0x400,
};

// One shared folder in one heap block: this header, then the strings, filled from the end of the block
// backwards. A NULL or empty string points at the block's last byte, which is always NUL.
typedef struct _tag_ZUVOSHARE {
    char *szName;
    char *szComment;
    char *szPath;
    char *szInvalidUsers;
    char *szWriteList;
    char *szReadList;
    int32_t fType;
    int32_t fBrowseable;
    int32_t ftpFlags;
    uint32_t flags;
    int32_t cbAlloc;   // allocated size of the block
    int32_t cbSize;    // header plus strings when the record was made
    int32_t lenEncKey; // 16 or 32 for an encrypted share
} ZUVOSHARE;

// A new compact record copied from the template (whose strings may lie anywhere). NULL with 0x0D00, 0x1200
// (name), 0x9A00 (path not absolute) or 0x0200.
ZUVOSHARE *ZUVOShareAlloc(const ZUVOSHARE *pTemplate);
// Releases a record, a packed value or NULL.
void ZUVOShareFree(void *pShare);
// The record as a new cache value (the 32-bit image: word 0, a 52-byte header, the strings) whose length is
// its word at offset 44; freed with ZUVOShareFree. NULL with 0x0D00 or 0x0200.
void *ZUVOShareDBPack(const ZUVOSHARE *pShare);
// Unpacks a value into *ppShare (NULL, or a block of an earlier call that is reused and grown). The value's
// own length word tells how many bytes are read. 0; -1 with 0x0D00, 0x4000 (damaged value) or 0x0200.
int ZUVOShareDBUnPack(const void *pValue, ZUVOSHARE **ppShare);
// The same for a value of cbValue bytes as read from the cache, which the value's length word must not pass.
int ZUVOShareDBUnPackEx(const void *pValue, size_t cbValue, ZUVOSHARE **ppShare);
// 1 when the low four bits of the flag word are 0, else 0.
int ShareStatusIsNormal(uint32_t flags);
// 1 when the low four bits equal 3, else 0.
int ShareStatusIsLocked(uint32_t flags);
// Writes "normal", "encrypt", "decrypt" or "other" for the flag word; 0.
int ShareStatusStrGet(uint32_t flags, char *szBuf, int cbBuf);
// The flag bits a share of that name gets by default.
uint32_t ZUVOShareDefaultFlagGet(const char *szShareName);

// Reserved kinds of ShareIsReservedName.
enum {
    ZUVO_SHARE_RESERVED_SERVICE = 0x01,
    ZUVO_SHARE_RESERVED_SYSTEM = 0x02,
    ZUVO_SHARE_RESERVED_USB = 0x08,
    ZUVO_SHARE_RESERVED_SATA = 0x10,
};

// Service types of ShareServiceSupportGet.
enum {
    ZUVO_SHARE_SERVICE_WEB = 0x01,
    ZUVO_SHARE_SERVICE_PHOTO = 0x02,
    ZUVO_SHARE_SERVICE_MEDIA = 0x04,
    ZUVO_SHARE_SERVICE_NETBKP = 0x08,
    ZUVO_SHARE_SERVICE_SURVEILLANCE = 0x10,
    ZUVO_SHARE_SERVICE_ITUNES = 0x20,
};

// 1 when the name is a valid share name, else 0.
int BlZUVLIsShareName(const char *szName);
// The reserved kind of a name (bits above, 0 when none); -1 for NULL.
int ShareIsReservedName(const char *szName);
// 1 when the name begins with '@' and its last '@' is its last character, else 0.
int ShareNameIsAtForm(const char *szName);
// 1 when the factory key reads "yes" ignoring case, else 0.
int ShareSupportKeyGet(const char *szKey);
// The factory support of one service type, read once per process; 0 for other types.
int ShareServiceSupportGet(int type);

#ifdef __cplusplus
}
#endif

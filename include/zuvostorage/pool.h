// The pool meta store: every storage pool (an LVM volume group) carries a small logical volume
// "zuvo_vg_reserved_area" holding key/value records of pool metadata (the iSCSI target an iscsi_N logical
// volume belongs to, the SSD-cache binding of each logical volume). On disk: a 64-byte magic, a big-endian
// 32-bit version and count of live records, then records of a 1024-byte key and a 1024-byte value, each
// NUL-terminated and zero-padded; the key "@deleted" marks a free slot. Also the mapping between logical-volume
// names and the reference paths of the spaces they carry, and the removal of a pool's logical volume.
#pragma once

#include <stdint.h>

#include "zuvocore/szhash.h"
#include "zuvostorage/space_block.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_POOL_META_LV_NAME "zuvo_vg_reserved_area"
#define ZUVO_POOL_META_MAGIC "QUINTARA_POOL_META_SUPER_BLOCK"
#define ZUVO_POOL_META_VERSION 1
#define ZUVO_POOL_META_DELETED_KEY "@deleted"
// Width of the magic, of a key and of a value on disk; a key or value takes at most one less.
#define ZUVO_POOL_META_MAGIC_SIZE 64
#define ZUVO_POOL_META_FIELD_SIZE 1024
// Byte offset of the first record.
#define ZUVO_POOL_META_RECORDS_OFFSET 72

// Add of a key that a live record already holds.
enum { ZUVO_POOL_META_ERR_EXISTS = 0x2100 };

// An open store (caller storage, zeroed by the caller before ZUVOSpacePoolMetaOpen). It reads and writes at
// the descriptor's position, just after the header when opened; each open handle serves one operation.
// While open, the descriptor holds a lock on the store: shared when read-only, exclusive when read-write; so
// a process never opens a second handle of a store while it holds one that writes.
typedef struct {
    int fd; // -1 when closed
    char szPath[260];
    char szMagic[ZUVO_POOL_META_MAGIC_SIZE];
    uint32_t version;
    uint32_t count; // live records
} POOL_META_HANDLE;

// The operators of version 1. Add: 0, -1 (0x2100 for an existing key). GetValue and GetKey: 1 found (copied),
// 0 not found, -1. Set and Delete: 1 done, 0 not found, -1. Enum: 0 or -1.
typedef struct {
    int (*Add)(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
    int (*GetValue)(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf);
    int (*GetKey)(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf);
    int (*Set)(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
    int (*Delete)(POOL_META_HANDLE *pHandle, const char *szKey);
    int (*Enum)(POOL_META_HANDLE *pHandle, ZUVLSZHASH **ppHash);
} POOL_META_OPS;

// The query of ZUVOSpacePoolMetaGet: a key (its value is wanted) or else a value (its key is wanted).
typedef struct {
    char *szKey;
    char *szValue;
} POOL_META_QUERY;

// What ZUVOSpacePoolLVNameParse reads.
typedef struct {
    ZUVO_BLOCK *pBlock; // needed for the name "lv"
    const char *szLVName;
    const char *szVGPath;
} POOL_LV_NAME_PARSE;

// What ZUVOSpacePoolLVNameGet reads.
typedef struct {
    const char *szReference;
    const char *szVGPath;
    const char *szDefaultName; // may be NULL or empty
} POOL_LV_NAME_GET;

// Kinds ZUVOSpacePoolLVNameParse reports besides a block's space type.
enum {
    ZUVO_POOL_LV_KIND_VOLUME = 1,
    ZUVO_POOL_LV_KIND_ISCSI = 2,
};

// Opens "<VG path>/zuvo_vg_reserved_area" with flags (O_RDONLY or O_RDWR), reads its header and copies the
// version-1 operators into pOps. 0; -1 (0x0D00 for a missing argument; a bad magic or version closes it).
int ZUVOSpacePoolMetaOpen(const char *szVGPath, int flags, POOL_META_HANDLE *pHandle, POOL_META_OPS *pOps);
// Closes the descriptor when it is 0 or more (and sets it to -1).
void ZUVOSpacePoolMetaClose(POOL_META_HANDLE *pHandle);
// Reads magic, version and count at fd's position into the header fields of pHeader; 0 or -1.
int ZUVOSpacePoolMetaHeaderRead(int fd, POOL_META_HANDLE *pHeader);
// Writes the handle's header at the descriptor's position; 0, -1 (0x0D00 for a closed handle).
int ZUVOSpacePoolMetaHeaderSet(POOL_META_HANDLE *pHandle);

// Each opens its own handle, runs one operator and closes it.
// 1 found (szBuf filled), 0 not found, -1.
int ZUVOSpacePoolMetaGet(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf);
// Sets every live pair into *ppHash (already allocated); 0 or -1.
int ZUVOSpacePoolMetaEnum(const char *szVGPath, ZUVLSZHASH **ppHash);
// 0 when deleted or absent; -1.
int ZUVOSpacePoolMetaDelete(const char *szVGPath, const char *szKey);

// The operators themselves (handle first).
int PoolMetaOpAdd(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
int PoolMetaOpGetValue(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf);
int PoolMetaOpGetKey(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf);
int PoolMetaOpSet(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue);
int PoolMetaOpDelete(POOL_META_HANDLE *pHandle, const char *szKey);
int PoolMetaOpEnum(POOL_META_HANDLE *pHandle, ZUVLSZHASH **ppHash);

// The reference of the space a logical volume carries ("lv": the block's; "volume_N": "/volumeN"; "iscsi_N":
// the store's value; the store itself: nothing) with its kind. 0; -1.
int ZUVOSpacePoolLVNameParse(const POOL_LV_NAME_PARSE *pParse, char *szBuf, int cbBuf, int *pKind);
// The logical-volume name for a reference: "volume_N", "lv", the store's key, the default name, or the first
// free "iscsi_N". 0; -1.
int ZUVOSpacePoolLVNameGet(const POOL_LV_NAME_GET *pName, char *szBuf, int cbBuf);
// Removes a pool's logical volume (by name or path) and its store record under the "action_lvm_vg" lock.
// 0 when the logical volume is gone; -1.
int ZUVOSpacePoolLVDelete(const char *szVGPath, const char *szLVName);

#ifdef __cplusplus
}
#endif

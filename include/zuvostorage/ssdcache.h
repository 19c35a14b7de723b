// SSD-cache spaces: SSDs whose single partition serves as a flash cache in front of a volume or iSCSI LUN,
// the cache itself run by the flash-cache library (zuvostorage/flashcache.h), loaded on each use. The
// preparation of SSDs for a cache space, the cache space of a cached space, the largest usable cache size
// the appliance's memory allows, the removal of a space's cache binding, and the loader of library symbols.
#pragma once

#include <stdint.h>

#include "zuvocore/szlist.h"
#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// The cache partition made on each SSD: number 1, type 0xFD, from sector 256 to the end of the disk.
#define ZUVO_SSD_CACHE_PART_NUM 1
#define ZUVO_SSD_CACHE_PART_TYPE 0xFD
#define ZUVO_SSD_CACHE_PART_START 256

// A symbol the library lacks.
enum { ZUVO_SSD_CACHE_ERR_SYMBOL = 0x8000 };

// What ZUVOSpaceSSDCacheInfoGet looks for; at least one path is given.
typedef struct {
    const char *szReference;      // reference path of the cached space
    const char *szSpacePath;      // path of the cached space
    const char *szCacheSpacePath; // path of the SSD-cache space itself
} SSD_CACHE_INFO_QUERY;

// The address of szSymbol in the library of *ppHandle, opened from szLibPath (RTLD_LAZY | RTLD_NODELETE)
// while *ppHandle is NULL and kept there; NULL with 0x0D00, 0x0900 (cannot be opened) or 0x8000 (no symbol).
void *ZUVOSpaceLibSymGet(void **ppHandle, const char *szLibPath, const char *szSymbol);
// Closes a handle of ZUVOSpaceLibSymGet (NULL accepted).
void ZUVOSpaceLibClose(void *pHandle);

// Takes each SSD of pDisks out of the root and swap arrays (never their last active member) and out of the
// swap-disk list, removes its partitions and makes the cache partition. 0 with the list of the cache
// partitions in a new *ppParts; -1 (SSDs handled before the failure stay as they are).
int ZUVOSpaceSSDCacheDiskInit(ZUVLSZLIST *pDisks, ZUVLSZLIST **ppParts);
// 0 with the SSD-cache space in a new list *ppSpace (freed with ZUVOSpaceInfoListFree); -1.
int ZUVOSpaceSSDCacheInfoGet(const SSD_CACHE_INFO_QUERY *pQuery, SPACE_INFO **ppSpace);
// The largest cache in bytes that memory allows beside the caches in use, and whether it is usable. 0; -1.
int ZUVOSpaceSSDCacheSizeEvaluate(uint64_t *pullSize, int *pUsable);
// Erases the space's cache binding (super block, or the pool meta keys of its logical volume). 0; -1.
int ZUVOSpaceCacheInfoDelete(SPACE_INFO *pSpace);

#ifdef __cplusplus
}
#endif

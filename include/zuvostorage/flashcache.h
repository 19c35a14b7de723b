// The records the system exchanges with the appliance's flash-cache library "/lib/libzuvoflashcache.so",
// loaded at run time, and the signatures of the library's functions that the system calls. The library's own
// documentation counts the records in 32-bit words; on this host pointers are wider, so both sides use these
// named fields, and each field says which word it is.
//
// Ownership: a configuration from ZUVOFlashCacheConfigGet is a chain of entries that the library allocated;
// ZUVOFlashCacheConfigFree releases the chain with every text of its entries (each text with free()). A
// caller that replaces a text of an entry frees the text it replaces and puts in a malloc'd one, which the
// configuration then owns. Statistics from ZUVOFlashCacheStatGet are released by ZUVOFlashCacheStatFree,
// which clears the caller's pointer.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_FLASHCACHE_LIBRARY "/lib/libzuvoflashcache.so"

// Selector kinds.
enum {
    ZUVO_FLASHCACHE_SEL_SPACE_UUID = 2, // szKey1: the RAID UUID of the cached space
    ZUVO_FLASHCACHE_SEL_REFERENCE = 5,  // szKey2: the reference path of the cached space
    ZUVO_FLASHCACHE_SEL_DEVICE = 6,     // szKey1: a cache device or the path of the cached space
};

// Selector, zero-filled before use: word 0 kind, words 1 and 2 left 0, word 3 key 1, word 4 key 2.
typedef struct {
    int kind;
    int reserved1;
    int reserved2;
    char *szKey1;
    char *szKey2;
} FLASHCACHE_SELECTOR;

// The entry mode of a cache that exists and is loaded; any other mode makes a load create it.
#define ZUVO_FLASHCACHE_MODE_LOADED 1

// One cache's configuration entry; a configuration is a chain of them.
typedef struct _tag_FLASHCACHE_ENTRY {
    char *szSSDUUID;                     // word 0: UUID of the SSD-cache space that holds the cache
    char *szCacheDev;                    // word 1: the cache device
    char *szRAIDUUID;                    // word 2: RAID UUID of the cached space, the key of the entry
    char *szCachedDev;                   // word 3: the cached device (also its name in messages)
    char *szRefPath;                     // word 4: reference path of the cached space
    int mode;                            // word 5: ZUVO_FLASHCACHE_MODE_LOADED or not; first of the four create words
    uint32_t aCreate[3];                 // words 6 to 8: passed on to ZUVOFlashCacheCreate unchanged
    struct _tag_FLASHCACHE_ENTRY *pNext; // word 9: the next entry of the configuration
    char *szName;                        // word 10: the cache's name ("ssd_%d")
    char *szDisks;                       // word 11: the SSDs as "<container>-<slot>,...", written by a load
    uint32_t reserved[2];                // words 12 and 13
    int health;                          // word 14: 1 unless the SSD-cache RAID is crashed, written by a load
} FLASHCACHE_ENTRY;

// Statistics of one cache.
typedef struct {
    char *szSSDSpacePath; // word 0: path of the SSD-cache space that serves the cache
    char *szCacheDev;     // word 1
    int mode;             // word 2: 1 when fast removal must be switched off and the cache destroyed first
} FLASHCACHE_STAT;

// What ZUVOFlashCacheCreate builds.
typedef struct {
    char *szCacheDev; // the cache device, or the SSD-cache space path
    char *szUnderDev;
    uint64_t zero;       // 8 bytes of 0
    uint64_t ullSizeKiB; // cache size
    int mode;            // entry word 5
    uint32_t aCreate[3]; // entry words 6 to 8
} FLASHCACHE_CREATE_REQ;

// The library's functions as the system calls them; negative results are failures.
typedef int (*ZUVOFlashCacheConfigGetFn)(int zero, FLASHCACHE_ENTRY **ppConfig);
typedef void (*ZUVOFlashCacheConfigFreeFn)(FLASHCACHE_ENTRY *pConfig);
// 1 with *ppEntry set when an entry matches.
typedef int (*ZUVOFlashCacheConfSearchFn)(const FLASHCACHE_SELECTOR *pSel, FLASHCACHE_ENTRY *pConfig,
                                          FLASHCACHE_ENTRY **ppEntry);
// Stores the entry (replacing the stored one of its RAID UUID).
typedef int (*ZUVOFlashCacheConfigSetFn)(const FLASHCACHE_ENTRY *pEntry);
typedef int (*ZUVOFlashCacheConfigDeleteFn)(const FLASHCACHE_SELECTOR *pSel);
// Positive with *ppStat set when a cache was found, 0 when none.
typedef int (*ZUVOFlashCacheStatGetFn)(const FLASHCACHE_SELECTOR *pSel, FLASHCACHE_STAT **ppStat);
typedef void (*ZUVOFlashCacheStatFreeFn)(FLASHCACHE_STAT **ppStat);
typedef int (*ZUVOFlashCacheLoadFn)(const char *szCacheDev, const char *szUnderDev, char *szBuf, int cbBuf);
typedef int (*ZUVOFlashCacheCreateFn)(const FLASHCACHE_CREATE_REQ *pReq, char *szBuf, int cbBuf);
typedef int (*ZUVOFlashCacheUnloadFn)(const char *szCacheDev);
typedef int (*ZUVOFlashCacheDoSysctlsFn)(int op, int value, const char *szSSDSpacePath, const char *szUnderDev);
typedef int (*ZUVOFlashCacheDestroyFn)(const char *szSSDSpacePath);
// Sizes in bytes.
typedef int (*ZUVOFlashCacheCountByMemSizeFn)(uint64_t ullMemBytes, uint64_t ullUnit, uint64_t *pullSize);
typedef int (*ZUVOFlashCacheCacheSizeGetFn)(int zero, uint64_t *pullSize);

#ifdef __cplusplus
}
#endif

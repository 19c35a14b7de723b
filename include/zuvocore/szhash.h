// String hashes: string-to-string maps in one growable heap block, with open addressing and linear probing.
//
// The block is position-independent: the header and the slots hold 32-bit offsets from the start of the
// block, never pointers. The layout is a 20-byte header of five 32-bit words, nBuckets slots of two offsets
// (8 bytes each), then the string area of cbData bytes. Keys are hashed by reading them as big-endian 32-bit
// groups on every processor, so the slot order, and with it the order of keys in files written from a hash,
// is the same everywhere. Keys and values handed out point into the block and stay valid until the block is
// rebuilt or freed.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// One slot: never used (both 0), live (offKey set), removed (offKey 0, offValue still set).
typedef struct ZUVLSZHASH_SLOT {
    uint32_t offKey;
    uint32_t offValue;
} ZUVLSZHASH_SLOT;

typedef struct ZUVLSZHASH {
    int cbData;               // size of the string area in bytes
    int cbFree;               // bytes of the string area not yet used
    int nBuckets;             // number of slots
    int nItems;               // number of live keys
    uint32_t offNext;         // offset of the next free byte of the string area
    ZUVLSZHASH_SLOT aSlot[];  // nBuckets slots; the string area follows them
} ZUVLSZHASH;

#define ZUVLC_SZHASH_HEADER_SIZE 20
#define ZUVLC_SZHASH_SLOT_SIZE 8
#define ZUVLC_SZHASH_INITIAL_BUCKETS 31

// A new empty hash of 31 slots and a string area of max(cb, 512) bytes; NULL with 0x0200.
ZUVLSZHASH *ZUVLCSzHashAlloc(int cb);
// Frees the block; NULL accepted.
void ZUVLCSzHashFree(ZUVLSZHASH *pHash);
// The value of key; NULL when absent or an argument is NULL.
char *ZUVLCSzHashGetValue(const ZUVLSZHASH *pHash, const char *key);
// Sets key to a copy of value, growing or rebuilding the block when needed (the new block is stored through
// ppHash). Returns the slot index used; -1 for a NULL argument (no code set) or when growth fails (0x0200).
int ZUVLCSzHashSetValue(ZUVLSZHASH **ppHash, const char *key, const char *value);
// Removes key; returns its old value (still inside the block); NULL when absent or an argument is NULL.
char *ZUVLCSzHashRemoveKey(ZUVLSZHASH *pHash, const char *key);
// Removes every key and gives back the whole string area; NULL accepted.
void ZUVLCSzHashRemoveAll(ZUVLSZHASH *pHash);
// Pushes every key into *ppList in slot order (only counts them when ppList is NULL); returns the number of
// keys, 0 without touching the list when the hash is empty; -1 for a NULL hash or a failed push.
int ZUVLCSzHashEnumKey(const ZUVLSZHASH *pHash, ZUVLSZLIST **ppList);
// Writes "[section]\n" (when section is not NULL), then every pair in slot order as a key line of fmt, which
// holds "%s" for the key and "%s" for the value (NULL means "%s=%s\n"); a NULL hash writes only the header.
// 0; -1 with 0x0D00 for a bad format (nothing written) or 0x0B00 when a write fails.
int ZUVLCSzHash2File(FILE *fp, const char *section, const ZUVLSZHASH *pHash, const char *fmt);

#ifdef __cplusplus
}
#endif

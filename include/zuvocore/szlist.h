// String lists: many strings in one growable heap block, optionally kept sorted.
//
// The block is position-independent: the header and the slots hold 32-bit offsets from the start of the
// block, never pointers, so the block can be copied, stored and read back as it is. The layout is a 24-byte
// header of six 32-bit words, then one 4-byte slot per item growing upward, and the string bytes growing
// downward from the end of the block. Strings are handed out only through the functions (ZUVLCSzListGet and
// the removing functions); they point into the block and stay valid until the block is grown or freed.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sort types.
enum {
    ZUVLC_SZLIST_UNSORTED = 0,
    ZUVLC_SZLIST_SORT_STRCMP = 0x01,
    ZUVLC_SZLIST_SORT_CASELESS = 0x10,
};

// Flag of ZUVLCSzListAnd and ZUVLCSzListOr: the result goes into a new list, the first list is left as it is.
#define ZUVLC_SZLIST_NEW_LIST 0x1000

typedef struct ZUVLSZLIST {
    int cbSize;          // size of the whole block in bytes
    int nItem;           // number of slots in use
    int cbFree;          // bytes free between the end of the slot array and the lowest string
    int sortType;        // 0 unsorted, 1 sorted with strcmp, 0x10 sorted caseless
    uint32_t offStrTop;  // offset of the lowest string byte in use (cbSize when there is none)
    uint32_t offEmpty;   // offset of the block's last byte, always NUL; a slot holding it is vacant
    uint32_t aoffSlot[]; // nItem offsets of the items
} ZUVLSZLIST;

// Size of the header in bytes, and what each slot costs.
#define ZUVLC_SZLIST_HEADER_SIZE 24
#define ZUVLC_SZLIST_SLOT_SIZE 4

// A new empty unsorted list of max(cb, 512) bytes; NULL with 0x0200.
ZUVLSZLIST *ZUVLCSzListAlloc(int cb);
// Frees the block; NULL accepted.
void ZUVLCSzListFree(ZUVLSZLIST *pList);
// The string of slot idx (a vacant slot reads as ""); NULL with 0x0D00 when pList is NULL or idx is out of range.
char *ZUVLCSzListGet(const ZUVLSZLIST *pList, int idx);
// Inserts a copy of str at idx (past the end the gap is filled with vacant slots), or at its sorted place in
// a sorted list; the block may be replaced through ppList. Returns the index used; -1 with 0x0D00 or 0x0200.
int ZUVLCSzListInsert(ZUVLSZLIST **ppList, int idx, const char *str);
// Insert at nItem.
int ZUVLCSzListPush(ZUVLSZLIST **ppList, const char *str);
// Insert at 0.
int ZUVLCSzListUnshift(ZUVLSZLIST **ppList, const char *str);
// Removes slot idx (later slots move down); returns the removed string, which stays inside the block.
// NULL with 0x0D00 when pList is NULL, empty, or idx is out of range.
char *ZUVLCSzListRemove(ZUVLSZLIST *pList, int idx);
// Removes the last item; as ZUVLCSzListRemove.
char *ZUVLCSzListPop(ZUVLSZLIST *pList);
// Removes item 0; as ZUVLCSzListRemove.
char *ZUVLCSzListShift(ZUVLSZLIST *pList);
// Empties the list and gives back all string bytes; the sort type stays. Returns pList (NULL accepted).
ZUVLSZLIST *ZUVLCSzListRemoveAll(ZUVLSZLIST *pList);
// Index of str compared with strcmp (binary search in a list of sort type 1); -1 when absent; -1 with 0x0D00
// for NULL arguments or a caseless-sorted list.
int ZUVLCSzListFind(const ZUVLSZLIST *pList, const char *str);
// The same with ZUVLCUnicodeUTF8StrCaseCmp (binary search in a list of sort type 0x10); -1 with 0x0D00 for
// NULL arguments or a list of sort type 1.
int ZUVLCSzListCaseFind(const ZUVLSZLIST *pList, const char *str);
// Replaces the string of slot idx; returns idx, or in a sorted list the item's index after re-sorting.
// -1 with 0x0D00 or 0x0200.
int ZUVLCSzListSet(ZUVLSZLIST **ppList, int idx, const char *str);
// Sets the sort type to flags; an unsorted list is compacted and sorted first (flags & 1 strcmp, else
// flags & 0x10 caseless). An already sorted list only changes its label. NULL accepted.
void ZUVLCSzListSort(ZUVLSZLIST *pList, int flags);
// Joins the items with sep into the caller's growable buffer (*ppBuf must exist; it grows to the size needed).
// Returns the size needed (text + one separator + 1), 0 for an empty list; -1 with 0x0D00 or 0x0200 (the
// buffer is then freed and *ppBuf NULL).
int ZUVLCSzListJoin(const ZUVLSZLIST *pList, const char *sep, char **ppBuf, int *pcbBuf);
// Intersection. flags ZUVLC_SZLIST_NEW_LIST: the result is a new list; 0: pList is compacted, reduced in place
// and returned. NULL on failure (0x0D00 for a NULL list or two lists sorted differently).
ZUVLSZLIST *ZUVLCSzListAnd(ZUVLSZLIST *pList, const ZUVLSZLIST *pList2, int flags);
// Union. flags ZUVLC_SZLIST_NEW_LIST: the result is a new list; 0: *ppList is compacted and extended in place
// (the block may be replaced through ppList) and returned. NULL on failure (0x0D00 as for And).
ZUVLSZLIST *ZUVLCSzListOr(ZUVLSZLIST **ppList, const ZUVLSZLIST *pList2, int flags);
// A new block of twice the size holding the same items; the old block is freed. NULL with 0x0200 (the old
// block is then kept).
ZUVLSZLIST *ZUVLCSzListExpand(ZUVLSZLIST *pList);

#ifdef __cplusplus
}
#endif

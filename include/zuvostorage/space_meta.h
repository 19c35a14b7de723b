// The space meta status file "/tmp/space/space_meta.status": for each space path the user's description of
// the space and the array path reserved for it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One entry; allocated zero-filled by ZUVOSpaceMetaAlloc, lists released with ZUVOSpaceMetaListFree.
typedef struct _tag_SPACE_META {
    char szPath[128];         // the space path (section name)
    char szReuseSpaceId[128]; // "reuse_space_id"
    char szDesc[512];         // "desc"
    struct _tag_SPACE_META *pNext;
} SPACE_META;

// Criteria of ZUVOSpaceMetaEnum and ZUVOSpaceMetaSearch; a NULL field matches everything.
typedef struct _tag_SPACE_META_FILTER {
    const char *szPath;
    const char *szReuseSpaceId;
    const char *szDesc;
} SPACE_META_FILTER;

// A zero-filled entry, NULL when memory is short.
SPACE_META *ZUVOSpaceMetaAlloc(void);
// An empty list takes pMeta with its chain; else pMeta is appended and ends the list. 0; -1 with 0x0D00.
int ZUVOSpaceMetaPush(SPACE_META **ppList, SPACE_META *pMeta);
void ZUVOSpaceMetaListFree(SPACE_META *pList);
// Writes the whole file from the list (an empty list leaves an empty file). 0; -1 (logged), the old file kept.
int ZUVOSpaceMetaDump2File(const SPACE_META *pList);
// The number of entries that match pFilter (NULL: all), the list stored in *ppList when ppList is not NULL;
// 0 when the file does not exist (nothing stored); -1 on failure.
int ZUVOSpaceMetaEnum(const SPACE_META_FILTER *pFilter, SPACE_META **ppList);
// 0 with the entries of szPath in *ppList; -1 with 0x2200 when there is none, -1 with 0x0D00, -1.
int ZUVOSpaceMetaGet(const char *szPath, SPACE_META **ppList);
// 1 with the first matching entry in *ppFound (when not NULL), 0 when none matches; 0 with 0x0D00 for a NULL
// filter.
int ZUVOSpaceMetaSearch(const SPACE_META_FILTER *pFilter, SPACE_META *pList, SPACE_META **ppFound);

#ifdef __cplusplus
}
#endif

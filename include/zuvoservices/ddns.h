// The provider sections of the dynamic-DNS settings file, as a small linked list of their names.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One section name (at most 15 characters kept) and the next node.
typedef struct _tag_ZUVO_DDNS_SECTION {
    char szName[16];
    struct _tag_ZUVO_DDNS_SECTION *pNext;
} ZUVO_DDNS_SECTION;

// Lists the section names of szFile in the reverse of file order into *ppHead. The number of nodes (0: *ppHead
// as it was); -1 (0x0D00, 0x0200; *ppHead as it was).
int ZUVODDNSEnumSection(const char *szFile, ZUVO_DDNS_SECTION **ppHead);
// Releases every node (NULL accepted). NULL.
ZUVO_DDNS_SECTION *ZUVODDNSSectionListFree(ZUVO_DDNS_SECTION *pList);

#ifdef __cplusplus
}
#endif

// The meta entries of one space path.
#include "storage/space/space_meta_internal.h"

// Runs ZUVOSpaceMetaEnum with only the path set and treats no match as an error; *ppList is set
// only on success, and the caller then frees it with ZUVOSpaceMetaListFree.
extern "C" int ZUVOSpaceMetaGet(const char *szPath, SPACE_META **ppList)
{
    if (szPath == nullptr || ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_META_FILTER filter = {szPath, nullptr, nullptr};
    SPACE_META *pList = nullptr;
    int count = ZUVOSpaceMetaEnum(&filter, &pList);
    if (count < 0) {
        return -1;
    }
    if (count == 0) {
        ZUVOSpaceMetaListFree(pList);
        ZUVLC_ERR_SET(ZUVLC_ERR_SECTION_NOT_FOUND);
        return -1;
    }
    *ppList = pList;
    return 0;
}

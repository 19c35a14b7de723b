// Lists the entries of the space meta status file that match a filter, in file order.
#include <unistd.h>

#include "core/internal.h"
#include "storage/space/space_internal.h"
#include "storage/space/space_meta_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

// Reads the section names of the status file, then the keys of each section whose name passes the
// path criterion, and builds one entry per section that passes the others too. It returns the
// number of entries, or -1 when the sections cannot be listed or memory for the two tables runs
// out. A missing file counts as no entries and leaves *ppList untouched, so callers should set it
// to null first. The list is freed with ZUVOSpaceMetaListFree.
extern "C" int ZUVOSpaceMetaEnum(const SPACE_META_FILTER *pFilter, SPACE_META **ppList)
{
    using namespace zuvo::storage::detail;
    if (access(kSpaceMetaFile, F_OK) != 0) {
        return 0;
    }
    zuvo::core::UniqueMalloc<ZUVLSZLIST> sections(ZUVLCSzListAlloc(128));
    if (!sections) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The call takes the pointer by address and may change it, so the holder gives it up before
    // and takes back whatever comes out.
    ZUVLSZLIST *pSections = sections.release();
    int nSections = ZUVLCFileEnumSection(kSpaceMetaFile, &pSections);
    sections.reset(pSections);
    if (nSections < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to enum file sections [%s] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, kSpaceMetaFile, ZUVLC_ERR_ARGS);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVLSZHASH> keys(ZUVLCSzHashAlloc(1024));
    if (!keys) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    SPACE_META *pList = nullptr;
    int count = 0;
    for (int i = 0; i < nSections; ++i) {
        const char *szName = ZUVLCSzListGet(sections.get(), i);
        if (szName == nullptr || (pFilter != nullptr && !SpaceMetaFieldMatch(pFilter->szPath, szName))) {
            continue;
        }
        // The table is shared by all sections; without this a key missing here could show the
        // previous section's value.
        ZUVLCSzHashRemoveAll(keys.get());
        ZUVLSZHASH *pKeys = keys.release();
        int nKeys = ZUVLCFileGetSection(kSpaceMetaFile, szName, &pKeys);
        keys.reset(pKeys);
        // A section that is empty or cannot be read is skipped, not an error.
        if (nKeys <= 0) {
            continue;
        }
        const char *szDesc = ZUVLCSzHashGetValue(keys.get(), "desc");
        const char *szReuse = ZUVLCSzHashGetValue(keys.get(), "reuse_space_id");
        if (pFilter != nullptr && ((pFilter->szDesc != nullptr && !SpaceMetaFieldMatch(pFilter->szDesc, szDesc)) ||
                                   (pFilter->szReuseSpaceId != nullptr &&
                                    !SpaceMetaFieldMatch(pFilter->szReuseSpaceId, szReuse)))) {
            continue;
        }
        SPACE_META *pMeta = ZUVOSpaceMetaAlloc();
        if (pMeta == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to alloc space meta", __FILE_NAME__, __LINE__);
            continue;
        }
        SpaceFieldCopy(pMeta->szDesc, szDesc != nullptr ? szDesc : "");
        SpaceFieldCopy(pMeta->szReuseSpaceId, szReuse != nullptr ? szReuse : "");
        SpaceFieldCopy(pMeta->szPath, szName);
        ZUVOSpaceMetaPush(&pList, pMeta);
        ++count;
    }
    if (ppList != nullptr) {
        *ppList = pList;
    } else {
        // Without ppList the call only counts.
        ZUVOSpaceMetaListFree(pList);
    }
    return count;
}

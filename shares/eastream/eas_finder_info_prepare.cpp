#include "shares/eastream/eastream_internal.h"

// The present end of the Finder-information entry (where the resource fork starts now) and the length of the
// other entry, the resource fork. Returns 0; -1 (0x0D00, 0x0A00).
extern "C" int EASFinderInfoPrepare(const ZUVOEASTREAM *pStream, uint32_t *pFinderInfoEnd, uint32_t *pOtherLength)
{
    using namespace zuvo::shares::eastream;
    if (pStream == nullptr || pFinderInfoEnd == nullptr || pOtherLength == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int fi = ZUVOEASGetFinderInfoIndex(pStream);
    if (fi < 0) {
        return -1;
    }
    *pFinderInfoEnd = DescOffset(pStream, fi) + DescLength(pStream, fi);
    *pOtherLength = DescLength(pStream, 1 - fi);
    return 0;
}

#include "shares/eastream/eastream_internal.h"

// Which of the two descriptors of the header image holds the Finder information (entry id 9).
// Returns 0 or 1; -1 (0x0A00 when neither does, 0x0D00 without a handle).
extern "C" int ZUVOEASGetFinderInfoIndex(const ZUVOEASTREAM *pStream)
{
    using namespace zuvo::shares::eastream;
    if (pStream == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        if (DescId(pStream, i) == kEntryFinderInfo) {
            return i;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_READ);
    return -1;
}

// Sets szKey in the section szSection, which must exist and hold at least one key, and writes the section
// back under its own name with szFormat. Returns 0; -1 on any failure (0x2200 for a missing or empty section).
#include "core/internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::section;

int ZUVLCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue,
                             const char *szFormat)
{
    ZUVLC_CHECK_ARG_TEXT(NULL != szFile, "((void *)0) != szFile", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szSection, "((void *)0) != szSection", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szKey, "((void *)0) != szKey", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szValue, "((void *)0) != szValue", -1);
    ZUVLC_CHECK_ARG(NULL != szFormat, -1);

    UniqueMalloc<ZUVLSZHASH> hash;
    if (ReadSectionIntoNewHash(szFile, szSection, hash) < 0) {
        return -1;
    }
    ZUVLSZHASH *pHash = hash.release();
    int set = ZUVLCSzHashSetValue(&pHash, szKey, szValue);
    hash.reset(pHash);
    if (set < 0) {
        return -1;
    }
    return ZUVLCFileSetSection(szFile, szSection, NULL, hash.get(), szFormat) == 1 ? 0 : -1;
}

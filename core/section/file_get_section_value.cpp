// Reads the value of szKey in the section szSection into szValue.
// Returns 0; -1 with 0x2200 (no such section, or it holds no keys), 0x2000 (no such key), 0x0100 (the value
// does not fit: szValue holds its first cbValue - 1 bytes), 0x0D00 or the code of the read.
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::section;

int ZUVLCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue, int cbValue)
{
    ZUVLC_CHECK_ARG_TEXT(NULL != szFile, "((void *)0) != szFile", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szSection, "((void *)0) != szSection", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szKey, "((void *)0) != szKey", -1);
    ZUVLC_CHECK_ARG_TEXT(NULL != szValue, "((void *)0) != szValue", -1);
    ZUVLC_CHECK_ARG(0 < cbValue, -1);

    // The pairs are not gathered: the value is the one a hash of the section would hold, the last of the key.
    std::string_view key(szKey);
    bool anyPair = false;
    bool found = false;
    std::string value;
    int read = file::GuardAlloc(-1, [&] {
        return ForEachPairOfSection(szFile, szSection, [&](std::string_view k, std::string_view v) {
            anyPair = true;
            if (k == key) {
                value.assign(v);
                found = true;
            }
            return file::Step::kNext;
        });
    });
    if (read != 0) {
        return -1;
    }
    if (!anyPair) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SECTION_NOT_FOUND);
        return -1;
    }
    if (!found) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    std::snprintf(szValue, static_cast<size_t>(cbValue), "%s", value.c_str());
    // A cut value (a path, a password) would be a wrong answer that looks right.
    if (value.size() >= static_cast<size_t>(cbValue)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}

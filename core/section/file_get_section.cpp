// Sets every key=value pair of the first section szSection into *ppHash. Comment lines of the body are not
// pairs: a rewrite keeps them as comments, so reading them as keys as well would add a copy at every
// read-modify-write.
// Returns the hash's item count (0 when the section is absent or empty); -1 with 0x0D00, 0x0200, 0x0900,
// 0x0A00 or the failed set's code.
#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;
using namespace zuvo::core::section;

int ZUVLCFileGetSection(const char *szFile, const char *szSection, ZUVLSZHASH **ppHash)
{
    if (szFile == nullptr || szSection == nullptr || ppHash == nullptr || *ppHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        PairSetter setter(ppHash);
        int read = ForEachPairOfSection(szFile, szSection, [&](std::string_view key, std::string_view value) {
            return setter.Set(key, value) < 0 ? Step::kFail : Step::kNext;
        });
        if (read != 0) {
            return -1;
        }
        return (*ppHash)->nItems;
    });
}

// Sets every key=value pair of the file into *ppHash, split at the first '=' (later lines of a key win).
// Returns the number of items in the hash; -1 with 0x0D00, 0x0900, 0x0A00 or the failed set's code.
#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int ZUVLCFileGetPair(const char *szFile, ZUVLSZHASH **ppHash)
{
    if (szFile == nullptr || ppHash == nullptr || *ppHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        PairSetter setter(ppHash);
        int read = ForEachLine(szFile, [&](std::string_view line) {
            std::string_view key;
            std::string_view value;
            if (IsComment(line) || !SplitPair(line, key, value)) {
                return Step::kNext;
            }
            return setter.Set(key, value) < 0 ? Step::kFail : Step::kNext;
        });
        if (read != 0) {
            return -1;
        }
        return (*ppHash)->nItems;
    });
}

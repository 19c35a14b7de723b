// Pushes the name of every section header of the file into *ppList, in file order and as written between
// the brackets. Returns the list's item count; -1 with 0x0D00, 0x0900, 0x0100 (a header of 1024 bytes or
// more), 0x0A00 or the failed push's code.
#include <cstring>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int ZUVLCFileEnumSection(const char *szFile, ZUVLSZLIST **ppList)
{
    if (szFile == nullptr || ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        char szBuf[1024];
        int read = ForEachLine(szFile, [&](std::string_view line) {
            if (ZUVLCFileIsSectionLine(line.data(), static_cast<int>(line.size())) != 1) {
                return Step::kNext;
            }
            if (line.size() >= sizeof szBuf) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
                return Step::kFail;
            }
            std::memcpy(szBuf, line.data(), line.size());
            szBuf[line.size()] = '\0';
            ZUVLCStrTrimSpace(szBuf, nullptr);
            if (char *close = std::strrchr(szBuf, ']')) {
                *close = '\0';
            }
            const char *open = std::strchr(szBuf, '[');
            return ZUVLCSzListPush(ppList, open != nullptr ? open + 1 : szBuf) < 0 ? Step::kFail : Step::kNext;
        });
        if (read != 0) {
            return -1;
        }
        return (*ppList)->nItem;
    });
}

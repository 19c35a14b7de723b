// Pushes the name of every section header of the file into *ppList, in file order and as written between
// the brackets. Returns the list's item count; -1 with 0x0D00, 0x0900, 0x0100 (a header of 1024 bytes or
// more), 0x0A00 or the failed push's code.
#include <cstring>

#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/str.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int zuvo::core::section::EnumSectionName(std::string_view line, char (&buf)[kEnumHeaderSize], std::string_view &name)
{
    if (ZUVLCFileIsSectionLine(line.data(), static_cast<int>(line.size())) != 1) {
        return 0;
    }
    if (line.size() >= sizeof buf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(buf, line.data(), line.size());
    buf[line.size()] = '\0';
    ZUVLCStrTrimSpace(buf, nullptr);
    if (char *close = std::strrchr(buf, ']')) {
        *close = '\0';
    }
    const char *open = std::strchr(buf, '[');
    name = open != nullptr ? open + 1 : buf;
    return 1;
}

int ZUVLCFileEnumSection(const char *szFile, ZUVLSZLIST **ppList)
{
    if (szFile == nullptr || ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        char szBuf[section::kEnumHeaderSize];
        int read = ForEachLine(szFile, [&](std::string_view line) {
            std::string_view name;
            int header = section::EnumSectionName(line, szBuf, name);
            if (header <= 0) {
                return header < 0 ? Step::kFail : Step::kNext;
            }
            return ZUVLCSzListPush(ppList, name.data()) < 0 ? Step::kFail : Step::kNext;
        });
        if (read != 0) {
            return -1;
        }
        return (*ppList)->nItem;
    });
}

// Appends the section szSection with the pairs of pHash (key-line format szFormat, NULL: "%s=%s\n"), after an
// empty line when the file is new or empty. The file is appended to in place; a failed append is cut off
// again, so the file never keeps half a section.
// Returns 1; 0 when a section of that name exists (nothing written); -1 with 0x0D00 (also for a line break
// in the name or a pair), 0x0900, 0x0A00, 0x0B00 or the code of ZUVLCSzHash2File.
#include <cstdio>
#include <string>

#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;
using namespace zuvo::core::section;

namespace {

// The header and pairs as ZUVLCSzHash2File writes them, collected in memory. 0; -1.
int SectionText(const char *szSection, const ZUVLSZHASH *pHash, const char *szFormat, std::string &text)
{
    char *buf = nullptr;
    size_t cb = 0;
    FILE *mem = open_memstream(&buf, &cb);
    if (mem == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = ZUVLCSzHash2File(mem, szSection, pHash, szFormat);
    if (std::fclose(mem) != 0 && ret == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        ret = -1;
    }
    UniqueMalloc<char> owned(buf);
    if (ret == 0) {
        text.assign(buf != nullptr ? buf : "", cb);
    }
    return ret;
}

} // namespace

int ZUVLCFileAddSection(const char *szFile, const char *szSection, const ZUVLSZHASH *pHash, const char *szFormat)
{
    if (szFile == nullptr || szSection == nullptr || pHash == nullptr || !NameIsSafe(szSection)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        if (!PairsAreSafe(pHash)) {
            return -1;
        }
        UniqueFile fp(std::fopen(szFile, "a+e"));
        if (!fp) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
        LineReader reader(fp.get());
        std::string_view line;
        while (reader.Next(line)) {
            if (ZUVLCFileMatchSection(line.data(), static_cast<int>(line.size()), szSection) == 1) {
                return 0;
            }
        }
        if (reader.Failed()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
        std::string text;
        if (SectionText(szSection, pHash, szFormat, text) != 0) {
            return -1;
        }
        // AppendInPlace ends an open last line; an empty file gets the empty line here.
        if (reader.Empty()) {
            text = std::string(1, '\n').append(text);
        }
        return AppendInPlace(fp.get(), text) == 0 ? 1 : -1;
    });
}

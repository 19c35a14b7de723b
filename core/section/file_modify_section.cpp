// Rewrites the file with every section szSection replaced by the pairs of pHash under the header of szNewName
// (or its own name) when bSet is set, or removed when it is not. The comment lines of the old body are kept;
// its other lines go. The rewrite is the safe one: on any failure the old file stays as it was.
// Returns 1; 0 with 0x2000 when the file has no such section (the file is not touched); -1 with 0x0D00 (also
// for a line break in a name or pair), 0x0900, 0x2700, 0x0A00, 0x0B00, 0x2800 or the code of
// ZUVLCSzHash2File.
#include <string>

#include "core/file/file_internal.h"
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;
using namespace zuvo::core::section;

int ZUVLCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, const ZUVLSZHASH *pHash,
                           int bSet, const char *szFormat)
{
    if (szFile == nullptr || szSection == nullptr || !NameIsSafe(szNewName)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        if (bSet && !PairsAreSafe(pHash)) {
            return -1;
        }
        UniqueFile fp;
        struct stat st;
        if (OpenForRewrite(szFile, "re", fp, st) != Opened::kOpened) {
            return -1;
        }
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, &st) != 0) {
            return -1;
        }
        const char *name = szNewName != nullptr ? szNewName : szSection;
        LineReader reader(fp.get());
        std::string_view line;
        bool inSection = false;
        bool found = false;
        while (reader.Next(line)) {
            if (ZUVLCFileMatchSection(line.data(), static_cast<int>(line.size()), szSection) == 1) {
                inSection = true;
                found = true;
                if (bSet && ZUVLCSzHash2File(rewrite.Stream(), name, pHash, szFormat) != 0) {
                    return -1;
                }
                continue;
            }
            if (EndsBody(line)) {
                inSection = false;
            } else if (inSection && !IsComment(line)) {
                continue;
            }
            if (rewrite.Write(line) != 0) {
                return -1;
            }
        }
        if (reader.Failed()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
        if (!found) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return 0;
        }
        return rewrite.Commit() == 0 ? 1 : -1;
    });
}

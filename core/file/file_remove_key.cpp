// Removes every key line of szKey.
// Returns the number of lines removed; 0 with 0x2000 when there was none (the file is not touched); -1 with
// 0x0D00, 0x0900, 0x2700, 0x0B00 or 0x2800, the old file kept as it was.
#include <string>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int ZUVLCFileRemoveKey(const char *szFile, const char *szKey)
{
    if (szFile == nullptr || szKey == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        UniqueFile fp;
        struct stat st;
        if (OpenForRewrite(szFile, "re", fp, st) != Opened::kOpened) {
            return -1;
        }
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, &st) != 0) {
            return -1;
        }
        LineReader reader(fp.get());
        std::string_view line;
        std::string copy;
        int removed = 0;
        while (reader.Next(line)) {
            copy.assign(line);
            if (ZUVLCFileLineKeyMatch(copy.c_str(), szKey) == 1) {
                ++removed;
            } else if (rewrite.Write(line) != 0) {
                return -1;
            }
        }
        if (reader.Failed()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
        if (removed == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return 0;
        }
        return rewrite.Commit() == 0 ? removed : -1;
    });
}

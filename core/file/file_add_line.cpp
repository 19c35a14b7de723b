// Adds szLine before (flag 0x200: after) the first (flag 1: last) line that matches szAnchor as
// ZUVLCFileLineMatch decides with flags; without an anchor at the start, or with flag 0x200 at the end.
// A missing file is created holding the line. Edits of one file by several processes take turns on its lock
// file "<file>.lock".
// Returns 1; 0 with 0x2000 when the anchor is absent; -1 with 0x0D00 (also for a line holding a newline),
// 0x0900, 0x0400, 0x2700, 0x0A00, 0x0B00 or 0x2800. On any failure the old file stays as it was.
#include <cerrno>
#include <string>
#include <vector>

#include "core/file/file_internal.h"
#include "platform/race_point.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int ZUVLCFileAddLine(const char *szFile, const char *szAnchor, const char *szLine, int flags)
{
    if (szFile == nullptr || szLine == nullptr || flags < 0 ||
        std::string_view(szLine).find('\n') != std::string_view::npos) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        std::string newLine = std::string(szLine) + "\n";
        LineFileLock lock;
        if (lock.Take(szFile) != 0) {
            return -1;
        }
        UniqueFile fp;
        struct stat st;
        if (int r = OpenOrCreate(szFile, "r+e", newLine, fp, st); r != 0) {
            return r;
        }
        if (szAnchor == nullptr && (flags & ZUVLC_FILE_ADD_AFTER)) {
            return AppendInPlace(fp.get(), newLine) == 0 ? 1 : -1;
        }

        std::vector<std::string> lines;
        if (ReadAllLines(fp.get(), lines) != 0) {
            return -1;
        }
        size_t pos = 0;
        if (szAnchor != nullptr) {
            size_t found = FindMatchingLine(lines, szAnchor, flags);
            if (found == std::string::npos) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
                return 0;
            }
            pos = (flags & ZUVLC_FILE_ADD_AFTER) ? found + 1 : found;
        }

        zuvo::platform::RacePoint(zuvo::platform::kRaceLineEditRead, szFile);
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, &st) != 0) {
            return -1;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == pos && rewrite.Write(newLine) != 0) {
                return -1;
            }
            if (rewrite.Write(lines[i]) != 0) {
                return -1;
            }
        }
        if (pos == lines.size()) {
            if (!lines.empty() && lines.back().back() != '\n' && rewrite.Write("\n") != 0) {
                return -1;
            }
            if (rewrite.Write(newLine) != 0) {
                return -1;
            }
        }
        return rewrite.Commit() == 0 ? 1 : -1;
    });
}

// Replaces the first (flag 1: last) line that matches szPattern as ZUVLCFileLineMatch decides with flags by
// szLine, or drops it when szLine is NULL. A missing file is created holding szLine (empty for NULL). Edits of
// one file by several processes take turns on its lock file "<file>.lock".
// Returns 1; 0 with 0x2000 when no line matches; -1 with 0x0D00 (also for a line holding a newline),
// 0x0900, 0x0400, 0x2700, 0x0A00, 0x0B00 or 0x2800. On any failure the old file stays as it was.
#include <cerrno>
#include <string>
#include <vector>

#include "core/file/file_internal.h"
#include "platform/race_point.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

int ZUVLCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags)
{
    if (szFile == nullptr || szPattern == nullptr || flags < 0 ||
        (szLine != nullptr && std::string_view(szLine).find('\n') != std::string_view::npos)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        std::string newLine = szLine != nullptr ? std::string(szLine) + "\n" : std::string();
        LineFileLock lock;
        if (lock.Take(szFile) != 0) {
            return -1;
        }
        UniqueFile fp;
        struct stat st;
        // Deleting from a file that does not exist leaves an empty one.
        if (int r = OpenOrCreate(szFile, "re", newLine, fp, st); r != 0) {
            return r;
        }

        std::vector<std::string> lines;
        if (ReadAllLines(fp.get(), lines) != 0) {
            return -1;
        }
        size_t chosen = FindMatchingLine(lines, szPattern, flags);
        if (chosen == std::string::npos) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return 0;
        }

        zuvo::platform::RacePoint(zuvo::platform::kRaceLineEditRead, szFile);
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, &st) != 0) {
            return -1;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            if (rewrite.Write(i == chosen ? std::string_view(newLine) : std::string_view(lines[i])) != 0) {
                return -1;
            }
        }
        return rewrite.Commit() == 0 ? 1 : -1;
    });
}

// Sets szKey to szValue with the key-line format szFormat (NULL: "%s=%s\n"): the first key line is
// rewritten, later lines of the key are dropped, or the line is appended; a missing file is created.
// Returns 1; -1 with 0x0D00 (also for a line break in the key or value, or a format with conversions other
// than "%s"), 0x0900, 0x2700, 0x0B00 or 0x2800. On any failure the old file stays as it was.
#include <cerrno>
#include <string>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

namespace {

// The key as the old line writes it, blanks around it kept, so that a rewrite changes only the value. A line
// that starts with '=' or has none gives no such text; the key then goes in as the caller named it.
std::string_view KeyTextOf(std::string_view line, const char *szKey)
{
    KeyPiece k = FindKeyPiece(line);
    if (k.pieceBegin == 0 && k.equals != std::string_view::npos) {
        return line.substr(0, k.equals);
    }
    return szKey;
}

} // namespace

int ZUVLCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat)
{
    // A line break would add lines of its own to a file that other programs read.
    if (szFile == nullptr || szKey == nullptr || szValue == nullptr || HasLineBreak(szKey) || HasLineBreak(szValue)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        std::string newLine;
        if (!FormatKeyLine(newLine, szFormat, szKey, szValue)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        UniqueFile fp;
        struct stat st;
        if (int r = OpenOrCreate(szFile, "re", newLine, fp, st); r != 0) {
            return r;
        }
        SafeRewrite rewrite;
        if (rewrite.Begin(szFile, &st) != 0) {
            return -1;
        }
        LineReader reader(fp.get());
        std::string_view line;
        std::string copy;
        std::string replaced;
        bool found = false;
        while (reader.Next(line)) {
            copy.assign(line);
            if (ZUVLCFileLineKeyMatch(copy.c_str(), szKey) == 1) {
                if (found) {
                    continue;
                }
                found = true;
                FormatKeyLine(replaced, szFormat, KeyTextOf(copy, szKey), szValue);
                if (rewrite.Write(replaced) != 0) {
                    return -1;
                }
            } else if (rewrite.Write(line) != 0) {
                return -1;
            }
        }
        if (reader.Failed()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
        if (!found && (rewrite.EndOldLastLine(reader) != 0 || rewrite.Write(newLine) != 0)) {
            return -1;
        }
        return rewrite.Commit() == 0 ? 1 : -1;
    });
}

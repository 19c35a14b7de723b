// Tells whether szLine, not a comment, holds szPattern: at its start (flag 2), just before its first newline
// (flag 4) or anywhere; flag 0x400 compares both upper-cased as UTF-8.
// Returns 1 or 0 (0 with 0x0D00 for bad arguments, 0x0200 when memory runs out).
#include <cstring>
#include <string>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/unicode.h"

using namespace zuvo::core::file;

namespace {

// false when the text cannot be converted, which counts as no match.
bool Upper(const char *src, std::string &dst)
{
    int cb = static_cast<int>(std::strlen(src)) + 1;
    for (int round = 0; round < 2; ++round) {
        dst.assign(static_cast<size_t>(cb), '\0');
        int len = ZUVLCUnicodeUTF8StrUpper(src, dst.data(), cb);
        if (len < 0) {
            return false;
        }
        if (len < cb) {
            dst.resize(static_cast<size_t>(len));
            return true;
        }
        cb = len + 1;
    }
    return false;
}

// The comparison itself, on line and pattern as they are compared.
int Matches(std::string_view line, std::string_view pattern, int flags)
{
    if (flags & ZUVLC_FILE_MATCH_BEGIN) {
        return line.substr(0, pattern.size()) == pattern ? 1 : 0;
    }
    if (flags & ZUVLC_FILE_MATCH_END) {
        line = line.substr(0, line.find('\n'));
        return line.size() >= pattern.size() && line.substr(line.size() - pattern.size()) == pattern ? 1 : 0;
    }
    return line.find(pattern) != std::string_view::npos ? 1 : 0;
}

} // namespace

namespace zuvo::core::file {

int LineMatches(std::string_view line, std::string_view pattern, int flags)
{
    if (IsComment(line)) {
        return 0;
    }
    if (!(flags & ZUVLC_FILE_MATCH_UPPER)) {
        return Matches(line, pattern, flags);
    }
    return GuardAlloc(0, [&] {
        std::string upperLine;
        std::string upperPattern;
        if (!Upper(line.data(), upperLine) || !Upper(pattern.data(), upperPattern)) {
            return 0;
        }
        return Matches(upperLine, upperPattern, flags);
    });
}

} // namespace zuvo::core::file

int ZUVLCFileLineMatch(const char *szLine, const char *szPattern, int flags)
{
    if (szLine == nullptr || szPattern == nullptr || flags < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return LineMatches(szLine, szPattern, flags);
}

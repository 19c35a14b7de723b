// Copies the first (flag 1: last) line that ZUVLCFileLineMatch accepts, without its newline, into szBuf.
// Returns its length + 1; 0 with 0x2000 when no line matches; -1 with 0x0D00, 0x0900, 0x0A00 or 0x0100.
#include <cstring>

#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core;
using namespace zuvo::core::file;

// Streams the file once and lets each accepted line overwrite szBuf, so the last match needs no
// list of lines; size and not-found are judged after the loop, when the deciding line is known.
int ZUVLCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, int cbBuf, int flags)
{
    if (szFile == nullptr || szPattern == nullptr || szBuf == nullptr || cbBuf <= 0 || flags < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return GuardAlloc(-1, [&] {
        std::string_view pattern(szPattern);
        int result = 0;
        int read = ForEachLine(szFile, [&](std::string_view line) {
            std::string_view text = UpToNul(line);
            if (LineMatches(text, pattern, flags) != 1) {
                return Step::kNext;
            }
            std::memset(szBuf, 0, static_cast<size_t>(cbBuf));
            if (!text.empty() && text.back() == '\n') {
                text.remove_suffix(1);
            }
            // The memset already put the ending NUL there: with cbBuf 4, "abc" fits, while "abcd"
            // leaves szBuf all zero.
            if (text.size() + 1 <= static_cast<size_t>(cbBuf)) {
                std::memcpy(szBuf, text.data(), text.size());
            }
            // Set even when the copy was skipped, for the size check below; an empty line gives 1,
            // so 0 can only mean no match.
            result = static_cast<int>(text.size()) + 1;
            return (flags & ZUVLC_FILE_MATCH_LAST) ? Step::kNext : Step::kStop;
        });
        if (read != 0) {
            return -1;
        }
        // Under the last-match flag, an earlier line that was too long does not count if the final
        // one fits.
        if (result > cbBuf) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        if (result == 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        }
        return result;
    });
}

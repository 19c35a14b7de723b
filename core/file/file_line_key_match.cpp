// Tells whether szLine is a key line of szKey: not a comment, and its key (the first non-empty piece of the
// line split at '=', trimmed) equals szKey with letter case.
// Returns 1 or 0 (0 with 0x0D00 for NULL arguments).
#include "core/file/file_internal.h"
#include "zuvocore/file.h"

using namespace zuvo::core::file;

int ZUVLCFileLineKeyMatch(const char *szLine, const char *szKey)
{
    if (szLine == nullptr || szKey == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return IsKeyLineOf(szLine, szKey) ? 1 : 0;
}

// Tells whether a line of cbLine bytes is the header of szName: exactly '[', the name, ']' and then only
// white space. Returns 1 or 0; -1 with 0x0D00 for a NULL line or name.
#include "core/section/section_internal.h"
#include "zuvocore/file.h"

using zuvo::core::section::IsHeaderOf;

int ZUVLCFileMatchSection(const char *szLine, int cbLine, const char *szName)
{
    if (szLine == nullptr || szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return cbLine >= 0 && IsHeaderOf(std::string_view(szLine, static_cast<size_t>(cbLine)), szName) ? 1 : 0;
}

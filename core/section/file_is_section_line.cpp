// Tells whether a line of cbLine bytes is a section header: '[' first and ']' as its last character other
// than white space. Returns 1 or 0.
#include <cctype>

#include "zuvocore/file.h"

int ZUVLCFileIsSectionLine(const char *szLine, int cbLine)
{
    if (szLine == nullptr || cbLine <= 0 || szLine[0] != '[') {
        return 0;
    }
    int end = cbLine;
    while (end > 0 && std::isspace(static_cast<unsigned char>(szLine[end - 1]))) {
        --end;
    }
    return end > 1 && szLine[end - 1] == ']' ? 1 : 0;
}

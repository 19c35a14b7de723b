// Removes the section szSection with its body, keeping the body's comment lines.
// Returns 1; 0 with 0x2000 when the section is absent; -1 on error.
#include "zuvocore/file.h"

int ZUVLCFileRemoveSection(const char *szFile, const char *szSection)
{
    return ZUVLCFileModifySection(szFile, szSection, NULL, NULL, 0, NULL);
}

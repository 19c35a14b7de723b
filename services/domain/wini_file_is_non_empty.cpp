// Tells whether a file exists and holds at least one byte. Returns 0 when it does, else -1.
#include <sys/stat.h>

#include "zuvoservices/domain.h"

int WINIFileIsNonEmpty(const char *szPath)
{
    struct stat st;
    return szPath != nullptr && ::stat(szPath, &st) == 0 && st.st_size > 0 ? 0 : -1;
}

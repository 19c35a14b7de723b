#include <cstdio>

#include "core/internal.h"
#include "zuvocore/proc.h"

// The pid that szPath holds ("%u"); 0 when it holds no number; -1 when szPath is NULL or cannot be opened.
int ZUVLCProcPidFileRead(const char *szPath)
{
    if (szPath == nullptr) {
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(szPath, "re"));
    if (!fp) {
        return -1;
    }
    unsigned pid = 0;
    if (std::fscanf(fp.get(), "%u", &pid) != 1) {
        return 0;
    }
    return static_cast<int>(pid);
}

#include <cstdio>
#include <unistd.h>

#include "core/internal.h"
#include "zuvocore/proc.h"

// Writes this process's pid as "%u\n" into szPath. 0; -1 (no code) when szPath is NULL or the file cannot be
// opened or written.
int ZUVLCProcPidFileWrite(const char *szPath)
{
    if (szPath == nullptr) {
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(szPath, "we"));
    if (!fp) {
        return -1;
    }
    // A pid file that did not reach the disk whole must not be reported as written.
    if (std::fprintf(fp.get(), "%u\n", static_cast<unsigned>(getpid())) < 0) {
        return -1;
    }
    return zuvo::core::CloseFile(fp) == 0 ? 0 : -1;
}

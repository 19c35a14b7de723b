#include <cstdio>
#include <unistd.h>

#include "core/internal.h"

// Empties the log file at path, creating it when missing. Returns the result of the close; a NULL path or a
// file that cannot be opened gives 0 and leaves the error record alone.
int ZUVLCErrorLogClear(const char *path)
{
    if (path == nullptr) {
        return 0;
    }
    zuvo::core::UniqueFile fp(std::fopen(path, "w"));
    if (!fp) {
        return 0;
    }
    std::fflush(fp.get());
    fsync(fileno(fp.get()));
    return zuvo::core::CloseFile(fp) == 0 ? 0 : -1;
}

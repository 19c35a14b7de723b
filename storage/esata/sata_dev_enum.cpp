// Whether an eSATA disk is attached, from the hot-plug table "/tmp/satatab": a line whose first token (split at
// blanks, '=', tabs and newlines) is longer than one character names one. Returns 1 or 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"

extern "C" int ZUVOSATADevEnum(void)
{
    zuvo::core::UniqueFile fp(zuvo::storage::detail::FsTableFopen("/tmp/satatab"));
    if (!fp) {
        return 0;
    }
    int found = 0;
    char *line = nullptr;
    size_t cb = 0;
    while (found == 0 && getline(&line, &cb, fp.get()) >= 0) {
        size_t start = std::strspn(line, " =\t\n");
        if (std::strcspn(line + start, " =\t\n") > 1) {
            found = 1;
        }
    }
    if (found == 0 && std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
    }
    std::free(line);
    return found;
}

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "core/internal.h"
#include "zuvocore/stat.h"

// A stream open for writing on a new file (mode 0600) made from szTemplate, whose "XXXXXX" is replaced in
// place. NULL with 0x0D00 or 0x0900; a file that was made but could not be opened as a stream is removed.
FILE *ZUVLCFileTempfileOpen(char *szTemplate)
{
    ZUVLC_CHECK_ARG(szTemplate != nullptr, nullptr);
    // Not inherited by programs the caller runs while the file is being written.
    zuvo::core::UniqueFd fd(mkostemp(szTemplate, O_CLOEXEC));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return nullptr;
    }
    FILE *fp = fdopen(fd.get(), "w");
    if (fp == nullptr) {
        fd.reset();
        unlink(szTemplate);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return nullptr;
    }
    fd.release();
    return fp;
}

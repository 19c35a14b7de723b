// Internals of the file-index queue: the absolute form of a path, the paths that may be indexed, and the
// recycle-bin test.
#pragma once

#include "zuvoshares/index.h"

extern "C" {

// A newly allocated absolute form of szPath (resolved when it exists), which the caller frees; NULL (0x0D00
// longer than 4095 characters, or no memory).
char *IndexFindexShareAttrGet(const char *szPath);
// 1 when an absolute path may be indexed at all: below a volume root and outside every metadata file, else 0.
int IndexFindexIsValidPath(const char *szPath);
// 1 when szPath lies in the recycle bin of the share at szSharePath, else 0.
int IndexFindexIsInRecycle(const char *szSharePath, const char *szPath);

} // extern "C"

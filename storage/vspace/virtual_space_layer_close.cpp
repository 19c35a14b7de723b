// Closes a stream of the layer status file (archiving the file when the stream could write) and releases
// the lock; either may be NULL.
#include <fcntl.h>

#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceLayerClose(FILE *fp, FILE **ppLock)
{
    if (fp != nullptr) {
        int flags = fcntl(fileno(fp), F_GETFL);
        bool wrote = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
        std::fclose(fp);
        if (wrote) {
            ZUVOVirtualSpaceLayerArchive();
        }
    }
    ZUVOVirtualSpaceLayerUnlock(ppLock);
}

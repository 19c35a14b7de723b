// Copies the layer status file to "/etc/space/vspace_layer.conf". Returns 0, or -1 when the copy could not
// be run or failed (a copy that exits non-zero may have left the archive cut or stale).
//
// The archive mirrors the status file: when the file is gone (every layer deleted) the archive goes too,
// rather than keeping layers that no longer exist for the next start.
#include <cerrno>
#include <unistd.h>

#include "storage/vspace/vspace_internal.h"
#include "zuvocore/proc.h"

extern "C" int ZUVOVirtualSpaceLayerArchive(void)
{
    using namespace zuvo::storage::detail;
    if (access(kLayerStatusFile, F_OK) != 0 && errno == ENOENT) {
        return unlink(kLayerArchiveFile) == 0 || errno == ENOENT ? 0 : -1;
    }
    return ZUVLCProcExec("/bin/cp", "-f", kLayerStatusFile, kLayerArchiveFile, nullptr) == 0 ? 0 : -1;
}

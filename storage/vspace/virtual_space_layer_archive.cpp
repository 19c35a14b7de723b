// Copies the layer status file to "/etc/space/vspace_layer.conf". Returns -1 when the copy could not be run,
// else 0 (the copy's own exit status is not looked at).
#include "storage/vspace/vspace_internal.h"
#include "zuvocore/proc.h"

extern "C" int ZUVOVirtualSpaceLayerArchive(void)
{
    using namespace zuvo::storage::detail;
    return ZUVLCProcExec("/bin/cp", "-f", kLayerStatusFile, kLayerArchiveFile, nullptr) < 0 ? -1 : 0;
}

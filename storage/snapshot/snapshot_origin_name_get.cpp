// The target name of a volume: "vol<N>-origin" for "/volume<N>" (N of 1 or more). Returns a new string
// (ZUVOSnapshotOriginStrFree), NULL for any other path or when memory is short.
#include "storage/snapshot/snapshot_internal.h"
#include "zuvocore/str.h"

extern "C" char *ZUVOSnapshotOriginNameGet(const char *szVolumePath)
{
    int n = zuvo::storage::detail::SnapOriginVolumeNumber(szVolumePath);
    return n > 0 ? ZUVLCStrGet("vol%d-origin", n) : nullptr;
}

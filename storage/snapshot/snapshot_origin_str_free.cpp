// Frees a string of the snapshot-origin name helpers; NULL is allowed.
#include "storage/snapshot/snapshot_internal.h"
#include "zuvocore/str.h"

extern "C" void ZUVOSnapshotOriginStrFree(char *sz)
{
    ZUVLCStrFree(sz);
}

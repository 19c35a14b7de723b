// Load of the SNAPSHOT_ORG layer: the same as its Create, which only records a target that exists.
#include "storage/vspace/vspace_internal.h"

extern "C" int SnapshotOrigin_Load(VSPACE_LOAD_ARGS *pArgs, char *szNewDev)
{
    if (pArgs == nullptr) {
        return SnapshotOrigin_Create(nullptr, szNewDev);
    }
    VSPACE_LOAD_ARGS copy = *pArgs;
    return SnapshotOrigin_Create(&copy, szNewDev);
}

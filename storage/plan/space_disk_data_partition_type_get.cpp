// The kind of data partition a space's arrangement uses: whole disks for old expansion-unit arrays, layers
// of logical partitions for layered spaces, one primary partition otherwise. Returns 0 with it in *pType, -1.
#include "storage/plan/plan_internal.h"

extern "C" int ZUVOSpaceDiskDataPartitionTypeGet(int raidLayoutType, const int *pMDNumber, int *pType)
{
    if (pType == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    switch (raidLayoutType) {
    case ZUVO_SPACE_LAYOUT_EBOX_OLD:
        *pType = ZUVO_DATA_PART_WHOLE;
        return 0;
    case ZUVO_SPACE_LAYOUT_EBOX_MIXED:
        if (pMDNumber == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to decide data partition layout type: errno=no RAID info",
                                __FILE_NAME__, __LINE__);
            return -1;
        }
        *pType = *pMDNumber > 100 ? ZUVO_DATA_PART_WHOLE : ZUVO_DATA_PART_PRIMARY;
        return 0;
    case ZUVO_SPACE_LAYOUT_KZR:
        *pType = ZUVO_DATA_PART_KZR;
        return 0;
    default:
        *pType = ZUVO_DATA_PART_PRIMARY;
        return 0;
    }
}

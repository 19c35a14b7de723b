// One step of the stage machine over the rows of a walk: 1 skips the current row, 0 takes it.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceStageStep(int stage, int current, int target, int *pStarted, int *pPassed)
{
    switch (stage) {
    case 1:
        if (current != target) {
            return 1;
        }
        *pStarted = 1;
        *pPassed = 1;
        return 0;
    case 2:
        if (*pStarted) {
            return 1;
        }
        if (current == target) {
            *pStarted = 1;
        }
        return 0;
    case 3:
        if (current == target) {
            *pStarted = 1;
            return 1;
        }
        if (*pStarted) {
            *pPassed = 1;
        }
        return 0;
    case 4:
        zuvo::platform::Log(LOG_ERR, "%s:%d Unknown stage", __FILE_NAME__, __LINE__);
        return 0;
    default:
        return 0;
    }
}

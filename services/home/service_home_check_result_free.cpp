#include <cstdlib>

#include "zuvoservices/home.h"

// Releases a result block of ZUVOServiceHomePathCheck; NULL is allowed.
extern "C" void ZUVOServiceHomeCheckResultFree(ZUVO_SERVICE_HOME_CHECK_RESULT *pResult)
{
    std::free(pResult);
}

// A zero-filled space record; NULL (logged) when memory runs out.
#include <cstdlib>

#include "storage/space/space_internal.h"

extern "C" SPACE_INFO *ZUVOSpaceInfoAlloc(void)
{
    auto *pInfo = static_cast<SPACE_INFO *>(std::calloc(1, sizeof(SPACE_INFO)));
    if (pInfo == nullptr) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to alloc space, errno = %m", __FILE_NAME__, __LINE__);
    }
    return pInfo;
}

// The space at a path (a space device, a layer device or a reference path). Returns 1 with the listing
// stored, 0 when there is no such space, -1 (logged) for bad arguments or a failed listing.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceInfoGet(const char *szPath, SPACE_INFO **ppInfo)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || ppInfo == nullptr || *ppInfo != nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szSpacePath = szPath;
    int n = ZUVOSpaceInfoEnum(&filter, ppInfo);
    if (n < 0) {
        Log(LOG_DEBUG, "%s:%d Failed to FILTER space info: %s", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    return n > 0 ? 1 : 0;
}

#include "zuvoshares/index.h"

// Queues a media-index event without a user prefix; as ZUVOIndexAddEx.
extern "C" int ZUVOIndexAdd(const char *szPath, const char *szPath2, int mode)
{
    return ZUVOIndexAddEx(szPath, szPath2, mode, nullptr, 0);
}

#include "zuvoshares/index.h"

// Queues a media-index event of a folder: the deletion of a file (2) is that of a folder (7).
extern "C" int ZUVOIndexAddDir(const char *szPath, int mode)
{
    return ZUVOIndexAddEx(szPath, nullptr, mode == ZUVO_INDEX_FILE_DEL ? ZUVO_INDEX_DIR_DEL : mode, nullptr, 0);
}

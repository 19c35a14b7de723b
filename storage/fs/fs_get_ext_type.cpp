// ZUVO_FS_EXT3 or ZUVO_FS_EXT4 of a device, else -1.
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSGetExtType(const char *szDevPath)
{
    int type = ZUVOFSGetExtTypeByDevPath(szDevPath);
    return type == ZUVO_FS_EXT3 || type == ZUVO_FS_EXT4 ? type : -1;
}

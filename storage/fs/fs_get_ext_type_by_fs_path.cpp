// ZUVO_FS_EXT3 or ZUVO_FS_EXT4 of the device mounted at a volume path (or of a "/dev/" path); -1.
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSGetExtTypeByFSPath(const char *szVolPath)
{
    char dev[64];
    if (ZUVOFSVolPathToDevPath(szVolPath, dev, sizeof(dev)) != 0) {
        return -1;
    }
    return ZUVOFSGetExtType(dev);
}

// Removes the data-scrubbing flag file of a path when it is a regular file. Returns 0, or -1 with 0x0D00 or
// the path builder's code.
#include <sys/stat.h>
#include <unistd.h>

#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDRemoveDataScrubbing(const char *szPath)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char flag[4095];
    if (ZUVORAIDGenDataScrubbingFilePath(szPath, flag, sizeof(flag)) != 0) {
        return -1;
    }
    struct stat st;
    if (lstat(flag, &st) == 0 && S_ISREG(st.st_mode)) {
        unlink(flag);
    }
    return 0;
}

// Creates the run-time folder of the space files with mode 0755 whatever the file-creation mask.
#include <cerrno>
#include <sys/stat.h>

#include "storage/space/space_lock_internal.h"
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceTmpFolderCreate(void)
{
    using zuvo::storage::detail::kSpaceDir;
    if (mkdir(kSpaceDir, 0755) == 0) {
        // mkdir applies the mask; the folder must be readable by every appliance process.
        if (chmod(kSpaceDir, 0755) == 0) {
            return 0;
        }
    } else if (errno == EEXIST) {
        struct stat st;
        if (stat(kSpaceDir, &st) == 0 && S_ISDIR(st.st_mode)) {
            return 0;
        }
        errno = ENOTDIR;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Failed to mkdir : /tmp/space , errno=%m", __FILE_NAME__, __LINE__);
    return -1;
}

// Creates the run-time folder of the space files with mode 0755 whatever the file-creation mask, or accepts
// the one there when it is root's own directory (core/lock/run_dir.h); a link or another user's folder is
// refused and left alone.
#include "core/lock/run_dir.h"
#include "storage/space/space_internal.h"
#include "storage/space/space_lock_internal.h"

extern "C" int ZUVOSpaceTmpFolderCreate(void)
{
    if (zuvo::core::RunDirEnsure(zuvo::storage::detail::kSpaceDir, 0755) == 0) {
        return 0;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d Failed to mkdir : /tmp/space , errno=%m", __FILE_NAME__, __LINE__);
    return -1;
}

// The id of a file-system name (exact, case-sensitive); -1 for NULL or a name of no known file system.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_internal.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSGetFSIDByName(const char *szName)
{
    if (szName != nullptr) {
        for (int id = 0; id < 9; ++id) {
            if (std::strcmp(szName, zuvo::storage::detail::kFsNames[id]) == 0) {
                return id;
            }
        }
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s is not valid file system name.", __FILE_NAME__, __LINE__,
                        szName ? szName : "(null)");
    return -1;
}

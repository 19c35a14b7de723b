// Sums the resynchronisation of several arrays: a running one adds done and total, a pending one only its
// total. Returns 0 with the sums; -1 with 0x0D00, 0x0900 or the request's code (nothing stored).
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDRebuildProgressCaculate(const ZUVLSZLIST *pPaths, unsigned long long *pDone,
                                               unsigned long long *pTotal)
{
    using zuvo::platform::Log;
    if (pPaths == nullptr || pDone == nullptr || pTotal == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned long long done = 0, total = 0;
    for (int i = 0; i < pPaths->nItem; ++i) {
        const char *path = ZUVLCSzListGet(pPaths, i);
        zuvo::core::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
        if (!fd) {
            Log(LOG_ERR, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, path);
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
        RAID_REBUILD rebuild{};
        if (ZUVORAIDRebuildStatusGet(fd.get(), &rebuild) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get rebuilding status for %s, errno=0X%X", __FILE_NAME__, __LINE__, path,
                ZUVLCErrGet());
            return -1;
        }
        if (rebuild.state == ZUVO_RAID_REBUILD_RESYNC) {
            done += rebuild.done;
            total += rebuild.total;
        } else if (rebuild.state == ZUVO_RAID_REBUILD_PENDING) {
            total += rebuild.total;
        }
    }
    *pDone = done;
    *pTotal = total;
    return 0;
}

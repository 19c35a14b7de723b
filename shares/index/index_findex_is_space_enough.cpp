#include <sys/vfs.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"

// 1 when the volume that holds the share's index database has more than 0x9FFFFF bytes available to
// unprivileged users, 0 when it has less. Returns 1 or 0; -1 (0x8300 no volume, statfs failed, logged).
extern "C" int ZUVOIndexFindexIsSpaceEnough(const char *szSharePath)
{
    char db[4096];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, szSharePath, ZUVO_FINDEX_DB_NAME, db, sizeof(db)) != 0) {
        return -1;
    }
    char volume[128];
    if (ZUVOShareNamePathGet(db, volume, sizeof(volume)) != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_VOLUME_NOT_FOUND);
        return -1;
    }
    struct statfs st;
    if (::statfs(volume, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d statfs(%s) fail %m", __FILE_NAME__, __LINE__, volume);
        return -1;
    }
    unsigned long long available = static_cast<unsigned long long>(st.f_bavail) * st.f_bsize;
    return available > 0x9FFFFFull ? 1 : 0;
}

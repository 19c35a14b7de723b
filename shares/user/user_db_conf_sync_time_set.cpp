// Stores the modification time of each file's source as its sync time (that of "/etc/passwd" in the names
// and ids files). A source that does not exist, other than "/etc/passwd", stores 0. Returns 0; -1 with
// 0x0D00, a stat code or the store's code.
#include <cerrno>
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserDbConfSyncTimeSet(ZUVOUSERDB *pDb)
{
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The samba file stores its source's time too, though nothing compares it.
    static constexpr const char *kSources[ZUVO_USERDB_NFILES] = {kPasswd,   kPasswd, kSmbPasswd,
                                                                 kUserConf, kShadow, kAppPriv};
    for (int i = 0; i < ZUVO_USERDB_NFILES; ++i) {
        if (pDb->rgpDb[i] == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        int32_t time = 0;
        if (!zuvo::shares::SourceTime(kSources[i], kSources[i] != kPasswd, &time)) {
            const int err = errno;
            zuvo::platform::Log(LOG_ERR, "%s:%d stat [%s] failed!! errno=%d/%m", __FILE_NAME__, __LINE__, kSources[i],
                                err);
            zuvo::shares::RecordSourceStatError(err, __FILE_NAME__, __LINE__);
            return -1;
        }
        if (ZUVLCBdbConfSyncTimeSet(pDb->rgpDb[i], time) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbConfSyncTimeSet() failed!! zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
            return -1;
        }
    }
    return 0;
}

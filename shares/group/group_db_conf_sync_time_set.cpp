// Stores the modification time of "/etc/group" in the names and ids files and that of "/etc/group_desc" in
// the descriptions file; given streams are stat'ed through their descriptors. A missing "/etc/group_desc"
// stores 0. Returns 0; -1 with 0x0D00, a stat code or the store's code.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "shares/group/group_internal.h"
#include "shares/shares_internal.h"

using namespace zuvo::shares;

int GroupDbConfSyncTimeSet(ZUVOGROUPDB *pDb, FILE *fpGroup, FILE *fpGroupDesc)
{
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const struct {
        int index;
        const char *source;
        FILE *fp;
        bool optional;
    } files[] = {{ZUVO_GROUPDB_NAME, group::kGroup, fpGroup, false},
                 {ZUVO_GROUPDB_ID, group::kGroup, fpGroup, false},
                 {ZUVO_GROUPDB_DESC, group::kGroupDesc, fpGroupDesc, true}};
    for (const auto &file : files) {
        if (pDb->rgpDb[file.index] == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        int32_t time = 0;
        struct stat st;
        bool ok = false;
        if (file.fp != nullptr) {
            ok = ::fstat(fileno(file.fp), &st) == 0;
            time = static_cast<int32_t>(st.st_mtime);
        } else {
            ok = SourceTime(file.source, file.optional, &time);
        }
        if (!ok) {
            const int err = errno;
            zuvo::platform::Log(LOG_ERR, "%s:%d stat [%s] failed!! errno=%d/%m", __FILE_NAME__, __LINE__, file.source,
                                err);
            RecordSourceStatError(err, __FILE_NAME__, __LINE__);
            return -1;
        }
        if (ZUVLCBdbConfSyncTimeSet(pDb->rgpDb[file.index], time) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbConfSyncTimeSet() failed!! zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet());
            return -1;
        }
    }
    return 0;
}

// Fills a freshly created group cache: the groups of "/etc/group" with their members canonicalised, the next
// gid, the directory-service groups (an addition: a failure is logged and reported, the build goes on),
// the descriptions and the sync times. Returns 0; -1 with the code of the failed step.
#include <syslog.h>

#include "core/internal.h"
#include "shares/group/group_internal.h"
#include "shares/shares_internal.h"
#include "zuvocore/proc.h"

using namespace zuvo::shares::group;

int ZUVOGroupDBBuild(ZUVOGROUPDB *pDb)
{
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::shares::AsRoot root;
    if (GroupListBuild(pDb) != 0 || GroupNextGidBuild(pDb->rgpDb[ZUVO_GROUPDB_ID]) != 0) {
        return -1;
    }
    if (GroupDBLDAPBuild(pDb->rgpDb[ZUVO_GROUPDB_NAME]) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d GroupDBLDAPBuild() failed! [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        ZUVLCProcExec("/usr/zuvo/bin/zuvologset1", "sys", "err", "0x1180050A", nullptr);
    }
    if (GroupDescBuild(pDb->rgpDb[ZUVO_GROUPDB_DESC]) != 0) {
        return -1;
    }
    return GroupDbConfSyncTimeSet(pDb, nullptr, nullptr);
}

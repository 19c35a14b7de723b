// Fills a freshly created user cache from the account files, as effective user 0 (the shadow and samba
// files are root's). Returns 0; -1 with the code of the failed step.
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/proc.h"

using namespace zuvo::shares::user;

// Fills the six files of an open cache set by handing each handle in rgpDb to the builder for its
// source, then stamps the set with the sources' times. The names and ids files come first because
// a later step reads the ids back. A failed step ends the build with -1 and leaves the files
// already filled as they are; only a directory failure is logged and passed over.
int ZUVOUserDBBuild(ZUVOUSERDB *pDb)
{
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // Held until the function returns, so every builder and the final stat calls run under it.
    zuvo::shares::AsRoot root;
    if (UserDBPasswdBuild(pDb->rgpDb[ZUVO_USERDB_NAME], pDb->rgpDb[ZUVO_USERDB_UID]) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d UserDBPasswdBuild() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    // Must follow the passwd step: without a tag in 1024..5120 it takes the highest uid already
    // stored.
    if (UserDBNextUidBuild(pDb->rgpDb[ZUVO_USERDB_UID]) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d UserDBNextUidBuild() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    // Directory users are an addition: without them the local accounts still work.
    if (UserDBLDAPBuild(pDb->rgpDb[ZUVO_USERDB_NAME]) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d UserDBLDAPBuild() failed! ZuvoErr=[0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        ZUVLCProcExec("/usr/zuvo/bin/zuvologset1", "sys", "err", "0x1180050A", nullptr);
    }
    // A missing source leaves its file empty instead of failing; a line "bob:5:x" is stored whole
    // under "BOB".
    const struct {
        int index;
        const char *source;
    } lineFiles[] = {{ZUVO_USERDB_SHADOW, kShadow}, {ZUVO_USERDB_MISC, kUserConf}, {ZUVO_USERDB_SMB, kSmbPasswd}};
    for (const auto &file : lineFiles) {
        if (UserDBGetLineBuild(pDb->rgpDb[file.index], file.source, ":") != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d UserDBGetLineBuild() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
    }
    if (UserDBAppPrivBuild(pDb->rgpDb[ZUVO_USERDB_APPPRIV]) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d UserDBAppPrivBuild() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    // Comes last, so a build that stopped earlier never reaches this stamping.
    if (UserDbConfSyncTimeSet(pDb) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d UserDbConfSyncTimeSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    return 0;
}

// User homes: whether a path lies in the home folder of a user, whose home it is, and whether homes are on
// for a kind of user. Homes live below the "homes" share, reached through "/var/services/homes".
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "zuvocore/szhash.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_SERVICE_HOMES_LINK "/var/services/homes"

// Kinds of user (nameKind).
enum {
    ZUVO_HOME_USER_LOCAL = 1,
    ZUVO_HOME_USER_DOMAIN = 2,
    ZUVO_HOME_USER_LDAP = 8,
};

// The answer of a check: one heap block with this header and the two strings it points to. cbSize counts
// the header (this host's size of it) and both strings with their NULs.
typedef struct _tag_ZUVO_SERVICE_HOME_CHECK_RESULT {
    int32_t cbSize;
    int32_t checkShare;
    int32_t checkUser;
    int32_t nameKind;
    char *szUserName; // inside the block
    char *szHomePath; // inside the block, always below "/var/services/homes"
    int32_t homeEnabled;
    int32_t expired;
} ZUVO_SERVICE_HOME_CHECK_RESULT;

// 1 when szPath lies in the home folder of a user and passes the checks asked for (checkShare: the "homes"
// share holds it and homes are on; checkUser: the user exists and that is their home), 0 when not; -1 on
// failure (0x0D00 for a NULL or relative path or a NULL result address). The result block at *ppResult (NULL
// or a block of an earlier check) is written whenever a user folder was found; freed by the caller.
int ZUVOServiceHomePathCheck(const char *szPath, int checkShare, int checkUser,
                             ZUVO_SERVICE_HOME_CHECK_RESULT **ppResult);
// Sizes *ppResult for the hash's "user name" and "home path", clears the header and copies both.
// 0; -1 (0x0D00, 0x0200).
int ZUVOServiceHomeCheckResultAlloc(ZUVO_SERVICE_HOME_CHECK_RESULT **ppResult, const ZUVLSZHASH *pszConf);
// Releases a result block (NULL allowed).
void ZUVOServiceHomeCheckResultFree(ZUVO_SERVICE_HOME_CHECK_RESULT *pResult);
// 1 when user homes are on for that kind of user (and, for a local user with pUid given, that user id),
// else 0.
int ZUVOServiceUserHomeIsEnabled(int kind, const uid_t *pUid);

#ifdef __cplusplus
}
#endif

// Writes the stored form of a user name into the buffer: domain names (DOMAIN\name) from the domain user
// database, local and directory names from the user cache under the password lock. Returns 0; -1 with the
// buffer emptied (0x1D00 not found; the database (0x0900, 0xB200) or the cache unavailable, a failed lock
// release).
#include <sqlite3.h>
#include <syslog.h>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::shares::user;

namespace {

constexpr char kDomainUserDb[] = "/usr/zuvo/etc/private/.db.domain_user";

int DomainUser(const char *upper, char *szBuf, int cbBuf)
{
    sqlite3 *db = nullptr;
    // Read-only: a lookup must not leave an empty database where the domain code has not built one yet.
    if (sqlite3_open_v2(kDomainUserDb, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Can't open database: %s", __FILE_NAME__, __LINE__, sqlite3_errmsg(db));
        sqlite3_close(db);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    const int found = ZUVOWinDbCheckDomainUserExist(db, upper, szBuf, cbBuf);
    sqlite3_close(db);
    return found != 0 ? 0 : -1;
}

} // namespace

int USERGetRealUsername(const char *szName, char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d USERGetRealUsername Input NULL", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    szBuf[0] = '\0';
    if (szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char upper[kNameKeySize + 1];
    const int cch = UpperName(szName, upper);
    if (cch < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCUnicodeUTF8StrUpper failed, str=%s", __FILE_NAME__, __LINE__, szName);
        return -1;
    }
    int r = -1;
    if (ZUVOUserNameTypeGet(upper) == ZUVO_USER_NAME_DOMAIN) {
        r = DomainUser(upper, szBuf, cbBuf);
    } else {
        r = WithLockedUserCache(
            [&](ZUVOUSERDB *db) { return ZUVOUserDBCheckExists(db, upper, cch, szBuf, cbBuf) == 1 ? 0 : -1; });
    }
    if (r != 0) {
        szBuf[0] = '\0';
    }
    return r;
}

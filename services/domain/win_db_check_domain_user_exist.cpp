// Looks a qualified name DOMAIN\name up in the domain user database: the table is the domain, the value the
// whole qualified name, compared without letter case. Returns 1 with the stored spelling in the buffer; 0
// (0x0D00, no backslash, 0x0200, 0xB200 a query that could not read the database (logged), 0x1D00 no row or no
// table of that domain, 0x4000 the stored name does not fit).
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"
#include "zuvoshares/errors.h"

int ZUVOWinDbCheckDomainUserExist(sqlite3 *db, const char *szName, char *szBuf, int cbBuf)
{
    ZUVLC_CHECK_ARG(db != nullptr, 0);
    ZUVLC_CHECK_ARG(szName != nullptr, 0);
    ZUVLC_CHECK_ARG(szBuf != nullptr && cbBuf > 0, 0);
    szBuf[0] = '\0';
    const char *slash = std::strchr(szName, '\\');
    if (slash == nullptr) {
        return 0;
    }
    const std::string table(szName, static_cast<size_t>(slash - szName));
    // Both the table and the value are quoted by SQLite itself: names come from smb.conf lists.
    char *sql = sqlite3_mprintf("SELECT Name FROM %Q WHERE Name=%Q COLLATE NOCASE", table.c_str(), szName);
    if (sql == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return 0;
    }
    char **rows = nullptr;
    int nRows = 0;
    int nCols = 0;
    char *err = nullptr;
    const int rc = sqlite3_get_table(db, sql, &rows, &nRows, &nCols, &err);
    sqlite3_free(sql);
    if (rc != SQLITE_OK) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get table error: %s\n", __FILE_NAME__, __LINE__,
                            err != nullptr ? err : sqlite3_errstr(rc));
        // A domain without a table has no users; any other failure (a writer's lock, a damaged file) tells
        // nothing of the name, and a caller that took it for "no such user" would forget a denial of it.
        const bool noTable = rc == SQLITE_ERROR && err != nullptr && std::strncmp(err, "no such table", 13) == 0;
        ZUVLC_ERR_SET(noTable ? static_cast<int>(ZUVO_ERR_USER_NOT_FOUND) : ZUVLC_ERR_DB_READ);
        sqlite3_free(err);
        sqlite3_free_table(rows);
        return 0;
    }
    int found = 0;
    if (nRows < 1 || nCols < 1 || rows[nCols] == nullptr) {
        ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
    } else if (std::strlen(rows[nCols]) >= static_cast<size_t>(cbBuf)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
    } else {
        std::memcpy(szBuf, rows[nCols], std::strlen(rows[nCols]) + 1);
        found = 1;
    }
    sqlite3_free_table(rows);
    return found;
}

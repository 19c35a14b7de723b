// Rebuilds the domain user (kind 0) or group (kind 1) database from the per-domain lists: one table per domain
// of domain_list, built in a file of its own and renamed over the live database only when complete. Returns
// 0; -1 (0x0D00 another kind, the database not opened, the domain list unavailable, 0x0900 a list not opened,
// an SQL error, the rename failed).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sqlite3.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "services/domain/domain_list_internal.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

// Runs one statement built by sqlite3_mprintf (NULL: out of memory). true on success; an SQL error is logged.
bool Exec(sqlite3 *db, char *sql)
{
    if (sql == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return false;
    }
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    sqlite3_free(sql);
    if (rc != SQLITE_OK) {
        Log(LOG_ERR, "%s:%d SQL error: %s", __FILE_NAME__, __LINE__, err != nullptr ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// One domain's table from its list: each line less its last two characters (its line end as the net tool
// writes it); lines that begin with a line end add no row.
bool BuildTable(sqlite3 *db, const char *szList, const char *szDomain)
{
    zuvo::core::UniqueFile fp(std::fopen(szList, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return false;
    }
    if (!Exec(db, sqlite3_mprintf("BEGIN TRANSACTION;")) ||
        !Exec(db, sqlite3_mprintf("CREATE TABLE %Q(Id INTEGER PRIMARY KEY,Name VARCHAR(20) COLLATE NOCASE);",
                                  szDomain))) {
        return false;
    }
    char *line = nullptr;
    size_t cb = 0;
    ssize_t n;
    bool ok = true;
    while (ok && (n = ::getline(&line, &cb, fp.get())) > 0) {
        if (line[0] == '\n' || line[0] == '\r') {
            continue;
        }
        line[n >= 2 ? n - 2 : 0] = '\0';
        ok = Exec(db, sqlite3_mprintf("INSERT INTO %Q ('Id', 'Name') VALUES (null, %Q);", szDomain, line));
    }
    std::free(line);
    if (ok && std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        ok = false;
    }
    char index[160];
    std::snprintf(index, sizeof index, "%.134s_Index", szDomain);
    return ok && Exec(db, sqlite3_mprintf("CREATE INDEX %Q on %Q('Name');", index, szDomain)) &&
           Exec(db, sqlite3_mprintf("COMMIT;"));
}

} // namespace

int ZUVOWinBuildDomainDb(int kind)
{
    if (kind < 0 || kind > 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ListKind &k = kListKinds[kind];
    char tmpDb[512];
    std::snprintf(tmpDb, sizeof tmpDb, "%s.%u", k.database, static_cast<unsigned>(::getpid()));
    const std::string journal = std::string(tmpDb) + "-journal";
    // A leftover of an earlier build of this pid would otherwise hold the tables already.
    ::unlink(tmpDb);
    sqlite3 *db = nullptr;
    if (sqlite3_open(tmpDb, &db) != SQLITE_OK) {
        Log(LOG_ERR, "%s:%d Can't open database: %s", __FILE_NAME__, __LINE__,
            db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        ::unlink(tmpDb);
        ::unlink(journal.c_str());
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    bool ok = false;
    UniqueSzList domains(ZUVLCSzListAlloc(1024));
    if (domains) {
        ZUVLSZLIST *raw = domains.release();
        ok = ZUVOWinGetAllTrustDomain(&raw) == 0;
        domains.reset(raw);
    }
    for (int i = 0; ok && i < domains->nItem; ++i) {
        const char *domain = ZUVLCSzListGet(domains.get(), i);
        // The builders file each list under the upper-cased name; the table keeps the name as listed.
        char upper[128];
        const int len = ZUVLCUnicodeUTF8StrUpper(domain, upper, sizeof upper);
        if (len <= 0 || len >= static_cast<int>(sizeof upper) || !IsListFileName(upper)) {
            continue;
        }
        const std::string list = std::string(k.list) + "." + upper;
        ok = BuildTable(db, list.c_str(), domain);
    }
    sqlite3_close(db);
    if (ok && ::rename(tmpDb, k.database) != 0) {
        Log(LOG_ERR, "%s:%d fail mv %s %s", __FILE_NAME__, __LINE__, tmpDb, k.database);
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpDb);
    }
    ::unlink(journal.c_str());
    return ok ? 0 : -1;
}

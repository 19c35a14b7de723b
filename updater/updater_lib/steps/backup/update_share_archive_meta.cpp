// Marks the archived folders of every folder-based backup destination (a top-level folder of a share that
// holds "zuvobkpinfo.db") for a metadata refresh. Returns 0; -1 only when the shares cannot be listed.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"
#include "zuvocore/stat.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/share_lookup.h"

namespace {

using zuvo::platform::Log;

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// Marks every folder that the destination's archive database lists. Failures are logged.
void MarkDestination(const char *szSharePath, const char *szFolder, const std::string &dbPath)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // The database lies in a share that its users can write: it is only read, never changed.
    bool ok = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (!ok) {
        Log(LOG_ERR, "%s:%d Fail to open backup database (%s)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, dbPath.c_str());
    } else if (sqlite3_prepare_v2(db, "select * from share_archive_tb;", -1, &stmt, nullptr) != SQLITE_OK) {
        Log(LOG_ERR, "%s:%d Fail to query archive database", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        ok = false;
    } else {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *szArchived = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            if (TouchFolderMetaUpdate(szSharePath, szFolder, szArchived) != 0) {
                Log(LOG_ERR, "%s:%d Fail to mark folder base backup", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            }
        }
        if (rc != SQLITE_DONE) {
            Log(LOG_ERR, "%s:%d sqlite3_step: [%d] %s\n", CONFIG_UPDATE_STEP_SOURCE, __LINE__, rc, sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!ok) {
        Log(LOG_ERR, "%s:%d Fail to check folder base backup", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
    }
}

void MarkShare(const char *szShare)
{
    char szSharePath[1024];
    if (ZUVOSharePathGet(szShare, szSharePath, sizeof szSharePath) != 0) {
        Log(LOG_ERR, "%s:%d Fail to get share path (%s)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szShare);
        return;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(szSharePath));
    if (!dir) {
        Log(LOG_ERR, "%s:%d Fail to open folder (%s) (%m)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szSharePath);
        return;
    }
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Only real folders: a link would lead the walk out of the share.
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
            continue;
        }
        const std::string folder = std::string(szSharePath) + "/" + name;
        const std::string dbPath = folder + "/@app/_Zuvo_NetShareArchive.db";
        if (ZUVLCFileExist((folder + "/zuvobkpinfo.db").c_str()) == 1 && ZUVLCFileExist(dbPath.c_str()) == 1) {
            MarkDestination(szSharePath, entry->d_name, dbPath);
        }
    }
}

} // namespace

int UpdateShareArchiveMeta(void)
{
    ZUVLSZLIST *pShares = ZUVLCSzListAlloc(1024);
    if (pShares == nullptr) {
        Log(LOG_ERR, "%s:%d Out of memory", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    const int count = ZUVOShareEnum(&pShares, 0x207);
    if (count < 0) {
        Log(LOG_ERR, "%s:%d Fail to enum share folder", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        ZUVLCSzListFree(pShares);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        MarkShare(ZUVLCSzListGet(pShares, i));
    }
    ZUVLCSzListFree(pShares);
    return 0;
}

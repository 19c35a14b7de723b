#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "shares/index/index_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"

namespace {

constexpr char kSqliteShell[] = "/usr/zuvo/bin/sqlite3";
constexpr char kSchema[] = "/usr/zuvo/etc.defaults/fileindex.sql";

struct ShareHolder {
    ZUVOSHARE *p = nullptr;
    ~ShareHolder() { ZUVOShareFree(p); }
};

bool OnRemovableDisk(const char *path)
{
    return std::strncmp(path, "/volumeUSB", 10) == 0 || std::strncmp(path, "/volumeSATA", 11) == 0;
}

// "/bin/rm -rf" of one path: a missing file is no error.
bool Remove(const std::string &path)
{
    return ZUVLCProcExec("/bin/rm", "-rf", path.c_str(), nullptr, nullptr) >= 0;
}

// Gives the new database the daemon's mode 0777. The metadata folder is open to every user, so the mode is
// changed on the file opened without following a link: one planted while the shell ran would otherwise pass
// the mode on to whatever it points at.
void OpenUpDatabase(const char *db)
{
    zuvo::core::UniqueFd fd(::open(db, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(fd.get(), 0777);
    }
}

// bLookUp: the re-index is queued through the share lookup of the path; without, straight into the queue of
// this share, for a caller that cannot look shares up now.
int TurnOn(const char *szName, const ZUVOSHARE *share, bool bLookUp)
{
    char db[ZUVO_EA_MAXPATH];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, share->szPath, ZUVO_FINDEX_DB_NAME, db, sizeof(db)) != 0) {
        return -1;
    }
    ::unlink(db);
    std::string folder(db, std::strrchr(db, '/') - db);
    if (ZUVOShareCheckFolderState(folder.c_str()) != 1) {
        ::unlink(folder.c_str());
        if (ZUVOEAMkdir(1, folder.c_str()) != 0) {
            return -1;
        }
    }
    // The schema is the daemon's: the shell reads it on its standard input, with the database as its only
    // argument, and no shell in between.
    char *const argv[] = {const_cast<char *>(kSqliteShell), db, nullptr};
    ZUVLPROCOPT opt = {};
    opt.szStdin = kSchema;
    if (ZUVLCProcExecArgvEx(kSqliteShell, argv, &opt) < 0) {
        return -1;
    }
    OpenUpDatabase(db);
    if (bLookUp) {
        ZUVOIndexFindexAdd(share->szPath, nullptr, ZUVO_FINDEX_REINDEX);
    } else {
        zuvo::shares::index::FindexQueueReindex(share->szPath);
    }
    ZUVOIndexFindexNotify(szName, ZUVO_FINDEX_NOTIFY_ON);
    return 0;
}

int TurnOff(const char *szName, const ZUVOSHARE *share)
{
    ZUVOIndexFindexNotify(szName, ZUVO_FINDEX_NOTIFY_OFF);
    char path[ZUVO_EA_MAXPATH];
    if (EAPath(ZUVO_EA_TYPE_FOLDER, share->szPath, ZUVO_FINDEX_DB_NAME, path, sizeof(path)) != 0 || !Remove(path) ||
        !Remove(std::string(path) + "-journal")) {
        return -1;
    }
    if (EAPath(ZUVO_EA_TYPE_FOLDER, share->szPath, ZUVO_FINDEX_QUEUE_NAME, path, sizeof(path)) != 0 || !Remove(path) ||
        !Remove(std::string(path) + ".tmp")) {
        return -1;
    }
    return 0;
}

} // namespace

// Turns file indexing of the share on (mode 1: a new empty index database, a re-index of the whole share
// queued, the daemon told) or off (any other mode: the daemon told first, then the database, its journal,
// the queue and its working copy removed). A failure midway leaves what was done.
// Returns 0; -1 (0x0D00, 0xD100, the lookup's code, a share on a removable disk without a code of its own,
// the folder creation's code, 0x2A00 a program that could not be run).
extern "C" int ZUVOShareFindexSet(int mode, const char *szName)
{
    ZUVLC_CHECK_ARG_TEXT(nullptr != szName, "((void *)0) != szName", -1);
    if (IndexSupportFlagsInit() != 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_UNSUPPORTED);
        return -1;
    }
    ShareHolder share;
    if (ZUVOShareGet(szName, &share.p) != 0 || OnRemovableDisk(share.p->szPath)) {
        return -1;
    }
    return mode == 1 ? TurnOn(szName, share.p, true) : TurnOff(szName, share.p);
}

namespace zuvo::shares::index {

int ShareFindexSetRecord(int mode, const char *szName, const ZUVOSHARE *pShare)
{
    if (szName == nullptr || pShare == nullptr || pShare->szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (IndexSupportFlagsInit() != 1) {
        ZUVLC_ERR_SET(ZUVO_ERR_FINDEX_UNSUPPORTED);
        return -1;
    }
    if (OnRemovableDisk(pShare->szPath)) {
        return -1;
    }
    return mode == 1 ? TurnOn(szName, pShare, false) : TurnOff(szName, pShare);
}

} // namespace zuvo::shares::index

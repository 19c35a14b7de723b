// The check-and-rebuild rules of an open live set, and opening the live set.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"
#include "shares/shares_internal.h"

namespace zuvo::shares::cachedb {

// True when the file this process holds is no longer the one at the live path: another process replaced it.
static bool Replaced(ZUVLBDB *db, const struct stat &atPath)
{
    struct stat held;
    // The descriptor keeps naming the old file after a rename, while the path leads to the new
    // one. A handle that cannot be examined counts as replaced, which leads to a reopen.
    if (::fstat(db->db->fd(db->db), &held) != 0) {
        return true;
    }
    return held.st_dev != atPath.st_dev || held.st_ino != atPath.st_ino;
}

// Works in two passes, cheapest remedy last: the files themselves are tested first, then the
// sources, and only then is the set rebuilt or merely reopened. A rebuild is followed by a reopen
// too, since the handles in rgpDb still lead to the replaced files.
int CheckAndRebuildSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc)
{
    if (rgpDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool rebuild = false;
    bool reopen = false;
    int otherFlag = 0;
    for (int k = 0; k < desc.nFiles && !rebuild; ++k) {
        const int i = desc.order[k];
        char path[4096];
        if (!FilePath(desc, desc.liveBase, i, path, sizeof path)) {
            return -1;
        }
        struct stat st;
        if (::stat(path, &st) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d stat(%s) failed, so rebuild db. (errno=%s)", __FILE_NAME__, __LINE__,
                                path, std::strerror(errno));
            rebuild = true;
            break;
        }
        if (st.st_size < ZUVLC_BDB_MIN_FILE_SIZE) {
            zuvo::platform::Log(LOG_ERR, "%s:%d st_size(%s)=%lld, so rebuild db.", __FILE_NAME__, __LINE__, path,
                                static_cast<long long>(st.st_size));
            rebuild = true;
            break;
        }
        // An empty slot has no handle to ask for a flag; the reopen at the end fills it.
        if (rgpDb[i] == nullptr) {
            reopen = true;
            continue;
        }
        const int flag = ZUVLCBdbDeprecatedGet(rgpDb[i]);
        if (flag == -1) {
            return -1;
        }
        // The loop goes on after this, because a later file may be missing or too short, and a
        // rebuild outranks a reopen.
        if (flag == 1 || Replaced(rgpDb[i], st)) {
            reopen = true;
        } else if (flag != 0 && desc.returnOtherFlags && otherFlag == 0) {
            // The first such flag in check order is kept, and it is returned only when no file
            // calls for a rebuild or reopen.
            otherFlag = flag;
        }
    }
    // Getting past this test means every slot holds an open file, so the handles below can be used
    // without a null test. A set that needs reopening skips the source comparison in this call.
    if (!rebuild && !reopen) {
        if (otherFlag != 0) {
            return otherFlag;
        }
        for (int k = 0; k < desc.nFiles && !rebuild; ++k) {
            const int i = desc.order[k];
            const FileSpec &file = desc.files[i];
            if (file.source == nullptr) {
                continue;
            }
            int32_t time = 0;
            if (!SourceTime(file.source, file.sourceOptional, &time)) {
                RecordSourceStatError(errno, __FILE_NAME__, __LINE__);
                return -1;
            }
            const int r = ZUVLCBdbIsNeedToRebuild(rgpDb[i], time);
            if (r < 0) {
                return -1;
            }
            rebuild = r == 1;
        }
        if (!rebuild) {
            return 0;
        }
    }
    if (rebuild) {
        if (RebuildSet(desc) != 0) {
            // The live files stay as they were and are not flagged: they are still the current set, and
            // every process keeps comparing them with their sources.
            zuvo::platform::Log(LOG_ERR, "%s:%d %s failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__, desc.rebuildName,
                                ZUVLCErrGet());
            return -1;
        }
        // Must run before the reopen, which closes these handles: they still lead to the old
        // files, so the flag lands there and not on the new set.
        for (int i = 0; i < desc.nFiles; ++i) {
            if (rgpDb[i] != nullptr) {
                ZUVLCBdbDeprecatedSet(rgpDb[i], 1);
            }
        }
    }
    if (OpenFileSet(rgpDb, desc, desc.liveBase, Mode::Live) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s() Error, ZUVLError=(0x%04X)", __FILE_NAME__, __LINE__, desc.openFileName,
                            ZUVLCErrGet());
        return -1;
    }
    return 1;
}

int OpenLiveSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc)
{
    const int r = AllocSet(rgpDb, desc, desc.liveBase, Mode::Live);
    if (r < 0) {
        return -1;
    }
    if (r == 0) {
        // The result does not decide the open: if the check fails, the set opened above stays in
        // rgpDb and the caller still gets 0.
        CheckAndRebuildSet(rgpDb, desc);
        return 0;
    }
    // Some files may have opened although others were missing. They are closed here because the
    // next AllocSet clears the slots first and would lose the handles.
    CloseSet(rgpDb, desc.nFiles);
    RebuildSet(desc);
    // This second open decides the outcome, whatever the rebuild returned. Here 1 is a failure as
    // well, as it means a file is still missing.
    if (AllocSet(rgpDb, desc, desc.liveBase, Mode::Live) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s db is still not ready after rebuild", __FILE_NAME__, __LINE__,
                            desc.kind);
        CloseSet(rgpDb, desc.nFiles);
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::cachedb

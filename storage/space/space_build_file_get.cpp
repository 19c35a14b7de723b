// The build files of "/tmp/space": one per space that a running process creates or changes, named
// "space_building_<pid>_<sequence>", lines of key=value. Files of processes that no longer live are deleted.
// Returns 0 with the list stored (possibly empty, also when "/tmp/space" does not exist), -1 (nothing stored).
//
// A builder creates its file before it writes it, and may remove it when it ends: a file without any key
// yet, or one gone by the time it is read, is passed over rather than failing every listing. A name too
// long for the appliance's 64-byte path is passed over too (a cut path would name another file), and so is
// a value too long for its field.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/space/space_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/str.h"
#include "zuvocore/szhash.h"

namespace {

using zuvo::platform::Log;

constexpr const char *kKeys[] = {
    "pid",       "space_type", "device_type",  "build_task",     "step",           "path",
    "building_devices", "disks", "pool_path", "raid_level", "is_add_spare", "reuse_space_id",
    "target_space_path",
};

int IntOf(const ZUVLSZHASH *pHash, const char *key)
{
    const char *v = ZUVLCSzHashGetValue(pHash, key);
    return v != nullptr ? std::atoi(v) : 0;
}

template <size_t N> void TextOf(char (&field)[N], const ZUVLSZHASH *pHash, const char *key)
{
    const char *v = ZUVLCSzHashGetValue(pHash, key);
    if (v == nullptr) {
        return;
    }
    if (std::strlen(v) >= N) {
        Log(LOG_DEBUG, "%s:%d Value of '%s' is too long: '%s'", __FILE_NAME__, __LINE__, key, v);
        return;
    }
    zuvo::storage::detail::SpaceFieldCopy(field, v);
}

void ListOf(ZUVLSZLIST **ppList, const ZUVLSZHASH *pHash, const char *key)
{
    const char *v = ZUVLCSzHashGetValue(pHash, key);
    if (v == nullptr) {
        return;
    }
    if (ZUVLCStrTok(v, ",", ppList) < 0) {
        Log(LOG_DEBUG, "%s:%d Failed to ZUVLCStrTok, val='%s'", __FILE_NAME__, __LINE__, v);
        *ppList = ZUVLCSzListRemoveAll(*ppList);
    }
}

void Fill(SPACE_BUILD_OBJ *pObj, const ZUVLSZHASH *pHash)
{
    pObj->pid = IntOf(pHash, "pid");
    pObj->spaceType = IntOf(pHash, "space_type");
    pObj->deviceType = IntOf(pHash, "device_type");
    pObj->buildTask = IntOf(pHash, "build_task");
    pObj->step = IntOf(pHash, "step");
    TextOf(pObj->szPath, pHash, "path");
    ListOf(&pObj->pBuildingDevs, pHash, "building_devices");
    ListOf(&pObj->pDisks, pHash, "disks");
    TextOf(pObj->szPoolPath, pHash, "pool_path");
    pObj->raidLevel = IntOf(pHash, "raid_level");
    pObj->blAddSpare = IntOf(pHash, "is_add_spare");
    TextOf(pObj->szReuseSpaceId, pHash, "reuse_space_id");
    TextOf(pObj->szTargetSpacePath, pHash, "target_space_path");
}

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

}  // namespace

extern "C" int ZUVOSpaceBuildFileGet(SPACE_BUILD_OBJ **ppList)
{
    using zuvo::storage::detail::kSpaceDir;
    if (ppList == nullptr || *ppList != nullptr) {
        Log(LOG_DEBUG, "%s:%d Parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    struct stat st;
    if (stat(kSpaceDir, &st) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        Log(LOG_DEBUG, "%s:%d Failed to access /tmp/space, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(kSpaceDir));
    if (!dir) {
        if (errno == ENOENT) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        }
        Log(LOG_DEBUG, "%s:%d Failed to alloc open dir %s, errno=%m", __FILE_NAME__, __LINE__, kSpaceDir);
        return -1;
    }
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(1024);
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(1024);
    bool ok = pHash != nullptr && pKeys != nullptr;
    for (const char *key : kKeys) {
        ok = ok && ZUVLCSzListPush(&pKeys, key) >= 0;
    }
    if (!ok) {
        Log(LOG_DEBUG, "%s:%d Failed to alloc hash, zuvo_err = 0x%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
        ZUVLCSzHashFree(pHash);
        ZUVLCSzListFree(pKeys);
        return -1;
    }
    SPACE_BUILD_OBJ *pList = nullptr;
    bool failed = false;
    while (struct dirent *ent = readdir(dir.get())) {
        int pid = 0;
        int seq = 0;
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0 ||
            std::sscanf(ent->d_name, "space_building_%d_%d", &pid, &seq) != 2) {
            continue;
        }
        char szPath[64];
        int n = std::snprintf(szPath, sizeof szPath, "%s/%s", kSpaceDir, ent->d_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof szPath) {
            Log(LOG_DEBUG, "%s:%d Build file name is too long: %s", __FILE_NAME__, __LINE__, ent->d_name);
            continue;
        }
        if (!ZUVLCProcPidIsAlive(pid)) {
            unlink(szPath);
            continue;
        }
        ZUVLCSzHashRemoveAll(pHash);
        int nKeys = ZUVLCFileGetKeys(szPath, pKeys, &pHash, "=");
        if (nKeys == 0 || (nKeys < 0 && access(szPath, F_OK) != 0 && errno == ENOENT)) {
            Log(LOG_DEBUG, "%s:%d Build file %s holds nothing yet", __FILE_NAME__, __LINE__, szPath);
            continue;
        }
        if (nKeys < 0) {
            Log(LOG_DEBUG, "%s:%d Failed to alloc open %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
            if (ZUVLCErrGet() == ZUVLC_ERR_OPEN) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
            }
            failed = true;
            break;
        }
        SPACE_BUILD_OBJ *pObj = ZUVOSpaceBuildFileObjectAlloc();
        if (pObj == nullptr) {
            Log(LOG_DEBUG, "%s:%d Failed to alloc space building object, errno=%m", __FILE_NAME__, __LINE__);
            failed = true;
            break;
        }
        Fill(pObj, pHash);
        pObj->sequence = seq;
        ZUVOSpaceBuildFileObjectListInsert(&pList, pObj);
    }
    ZUVLCSzHashFree(pHash);
    ZUVLCSzListFree(pKeys);
    if (failed) {
        ZUVOSpaceBuildFileObjectListFree(pList);
        return -1;
    }
    *ppList = pList;
    return 0;
}

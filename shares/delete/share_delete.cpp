// Deletes n shares in one call and reports a result per share in *ppResult (resized to n). With clean data 1
// each share's folder is parked in "@tmp" of its volume and removed there by one background "/bin/rm";
// otherwise the data stays. Returns 0 when at least one share was deleted, else -1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/move/move_internal.h"
#include "shares/set/share_change_internal.h"
#include "shares/set/share_journal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/plugin.h"
#include "zuvocore/proc.h"
#include "zuvocore/szlist.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/backup.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/nfs.h"
#include "zuvoservices/service.h"
#include "zuvoshares/copydest.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/index.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"
#include "zuvoshares/share_set.h"
#include "zuvoshares/sharedb.h"
#include "zuvoshares/smbconf.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/fs_util.h"

// The plug-in context of one share delete.
typedef struct _tag_ZUVO_SHARE_DEL_PLUGIN_CTX {
    ZUVOPLUGIN plugin;
    int *pCoreErrors;
    int result;
    int nShares;
    ZUVOSHARE **ppShares;
    int cleanData;
} ZUVO_SHARE_DEL_PLUGIN_CTX;

namespace {

using zuvo::platform::Log;

constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr char kKeyDir[] = "/usr/zuvo/etc/.encrypt";
constexpr int kNotDone = 0x2A00;
constexpr int kErrUnmount = 0x2C00;
constexpr int kErrRemoveStart = 0x3900;
constexpr unsigned kSmbLockShared = 0x45;
constexpr unsigned kSmbLockExclusive = 0x46;
constexpr unsigned kSmbLock = 0x40;
constexpr unsigned kSettingsLockExclusive = 0x806;
constexpr unsigned kSettingsLock = 0x800;
constexpr int kServiceSurveillance = 9;

const char *Str(const char *sz)
{
    return sz != nullptr ? sz : "";
}

bool StartsWith(const char *sz, const char *prefix)
{
    return std::strncmp(Str(sz), prefix, std::strlen(prefix)) == 0;
}

// A record that holds only the name and an empty path, for a share that cannot be read: the plug-ins still
// see which name was asked for.
ZUVOSHARE *SubstituteRecord(const char *szName)
{
    const size_t cchName = std::strlen(Str(szName));
    const size_t cb = sizeof(ZUVOSHARE) + cchName + 2;
    auto *pShare = static_cast<ZUVOSHARE *>(std::calloc(1, cb));
    if (pShare == nullptr) {
        return nullptr;
    }
    char *pStrings = reinterpret_cast<char *>(pShare + 1);
    std::memcpy(pStrings, Str(szName), cchName);
    char *pEmpty = pStrings + cchName + 1;
    pShare->szName = pStrings;
    pShare->szComment = pShare->szPath = pShare->szInvalidUsers = pShare->szWriteList = pShare->szReadList = pEmpty;
    pShare->cbAlloc = pShare->cbSize = static_cast<int32_t>(cb);
    return pShare;
}

int ShareDeletePluginArgsSet(int phase, ZUVO_SHARE_DEL_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr || pCtx->plugin.initialised != 1) {
        return -1;
    }
    if (pCtx->ppShares == nullptr || pCtx->pCoreErrors == nullptr || pCtx->nShares <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVOPluginSetArgInt(&pCtx->plugin, "NITEMS", pCtx->nShares) != 0 ||
        ZUVOPluginSetArgInt(&pCtx->plugin, "CLEAN_DATA", pCtx->cleanData) != 0) {
        return -1;
    }
    for (int i = 0; i < pCtx->nShares; ++i) {
        const ZUVOSHARE *pShare = pCtx->ppShares[i];
        if (pShare == nullptr) {
            continue;
        }
        char szStatus[32];
        char szResult[16];
        ShareStatusStrGet(pShare->flags, szStatus, sizeof szStatus);
        std::snprintf(szResult, sizeof szResult, "0x%04X", static_cast<unsigned>(pCtx->pCoreErrors[i]));
        const struct {
            const char *key;
            const char *value;
        } args[] = {{"SHARE_NAME_", Str(pShare->szName)},
                    {"SHARE_PATH_", Str(pShare->szPath)},
                    {"SHARE_STATUS_", szStatus},
                    {"SHARE_OP_RESULT_", szResult}};
        for (const auto &a : args) {
            const std::string key = a.key + std::to_string(i + 1);
            if (ZUVOPluginSetArg(&pCtx->plugin, key.c_str(), a.value) != 0) {
                return -1;
            }
        }
    }
    if (ZUVOPluginSetArgInt(&pCtx->plugin, "RESULT", pCtx->result) != 0) {
        return -1;
    }
    return ZUVOPluginAction(phase, &pCtx->plugin);
}

// The names in folder that pick accepts.
template <typename Pick> std::vector<std::string> EntriesOf(const char *szFolder, Pick pick)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(szFolder)) {
        while (const struct dirent *ent = ::readdir(dir)) {
            if (pick(std::string(ent->d_name))) {
                names.push_back(ent->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// Moves the key file of a share and its backup into a folder of their own below the key folder,
// "/usr/zuvo/etc/.encrypt/.deleted_XXXXXX", where they keep their names. A later share of the same name
// then neither writes over them nor takes the old backup for its own. The folder (empty when nothing was
// kept) in *pKeep; 0; -1 (logged).
int KeyFilesKeep(const char *szName, std::string *pKeep)
{
    std::string keep = std::string(kKeyDir) + "/.deleted_XXXXXX";
    if (::mkdtemp(keep.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to keep the key files of share %s [%m]", __FILE_NAME__, __LINE__, szName);
        return -1;
    }
    const std::vector<std::string> names = EntriesOf(kKeyDir, [szName](const std::string &entry) {
        return ZUVLCUnicodeUTF8StrCaseCmp(entry.substr(0, entry.find('@')).c_str(), szName) == 0;
    });
    int rc = 0;
    for (const std::string &n : names) {
        const std::string from = std::string(kKeyDir) + "/" + n;
        if (::rename(from.c_str(), (keep + "/" + n).c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to keep key file %s [%m]", __FILE_NAME__, __LINE__, from.c_str());
            rc = -1;
        }
    }
    if (names.empty()) {
        ::rmdir(keep.c_str());
        keep.clear();
    } else {
        Log(LOG_INFO, "%s:%d key files of share %s kept in %s", __FILE_NAME__, __LINE__, szName, keep.c_str());
    }
    *pKeep = keep;
    return rc;
}

// Puts the key files kept aside back, for a share that stays after all.
void KeyFilesPutBack(const std::string &keep)
{
    if (keep.empty()) {
        return;
    }
    for (const std::string &n :
         EntriesOf(keep.c_str(), [](const std::string &entry) { return entry != "." && entry != ".."; })) {
        if (::rename((keep + "/" + n).c_str(), (std::string(kKeyDir) + "/" + n).c_str()) != 0) {
            Log(LOG_ERR, "%s:%d Failed to put key file %s back [%m]", __FILE_NAME__, __LINE__, n.c_str());
        }
    }
    ::rmdir(keep.c_str());
}

// Takes the encryption away before the share goes. With clean data 1 the share's data goes too (action 9);
// otherwise the key files are kept aside and the encrypted files stay at the share path (action 8, which
// empties the mount point instead of removing what is there). 0; -1 when the folder must not be touched,
// and the share keeps its key files.
int EncryptionTakeAway(ZUVOSHARE *pShare, int cleanData)
{
    ZUVOSHAREENC enc;
    std::memset(&enc, 0, sizeof enc);
    std::snprintf(enc.szName, sizeof enc.szName, "%s", pShare->szName);
    enc.pShare = pShare;
    if (cleanData == 1) {
        return ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_DATA_REMOVE, &enc);
    }
    std::string keep;
    if (KeyFilesKeep(pShare->szName, &keep) != 0) {
        KeyFilesPutBack(keep);
        return -1;
    }
    if (ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_KEY_REMOVE, &enc) != 0) {
        KeyFilesPutBack(keep);
        return -1;
    }
    // The lower folder takes the share path, so that the data stays where the share was: one that still
    // stands (it could not be renamed) would be a folder of ciphertext that nothing names, its key files
    // parked away. The share stays then, as when the removal fails.
    struct stat st;
    if (enc.szEncPath[0] != '\0' && ::lstat(enc.szEncPath, &st) == 0) {
        Log(LOG_ERR, "%s:%d The lower folder %s of share %s did not take its path", __FILE_NAME__, __LINE__,
            enc.szEncPath, pShare->szName);
        KeyFilesPutBack(keep);
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        return -1;
    }
    return 0;
}

void RecordPutBack(ZUVOSHAREDB *pDb, const ZUVOSHARE *pShare);
void PutBackAndEnd(ZUVOSHAREDB *pDb, const ZUVOSHARE *pShare, const zuvo::shares::journal::Entry &entry);

// A delete with its data that failed: while the share keeps its key file (or needs none) it stays after all,
// its record stored again and its entry gone; an encrypted share whose key file went can no longer be read,
// and its entry stays for the next run to finish the delete. True when the share stays.
bool StaysAfterAll(ZUVOSHAREDB *pDb, const ZUVOSHARE *pShare, const zuvo::shares::journal::Entry &entry)
{
    const bool bKeyGone =
        (pShare->flags & ZUVO_SHARE_ENC_MOUNTED) != 0 && !zuvo::shares::set::KeyFileStands(pShare->szName);
    if (bKeyGone && !entry.file.empty()) {
        Log(LOG_ERR, "%s:%d The delete of share %s stays for the next run to finish", __FILE_NAME__, __LINE__,
            pShare->szName);
        return false;
    }
    PutBackAndEnd(pDb, pShare, entry);
    return true;
}

// A delete with its data that stays after all: its record stored again and smb.conf naming it before its entry
// goes; while smb.conf cannot be written the entry stays, for the next run to name the share again.
void PutBackAndEnd(ZUVOSHAREDB *pDb, const ZUVOSHARE *pShare, const zuvo::shares::journal::Entry &entry)
{
    RecordPutBack(pDb, pShare);
    if (entry.file.empty()) {
        return;
    }
    const int code = ZUVLCErrGet();
    if (ZUVOShareDBDump(pDb) != 0) {
        Log(LOG_ERR, "%s:%d smb.conf cannot name share %s again; its delete stays for the next run to undo",
            __FILE_NAME__, __LINE__, pShare->szName);
        ZUVLC_ERR_SET(code);
        return;
    }
    ZUVLC_ERR_SET(code);
    zuvo::shares::journal::Remove(entry);
}

// Stores again the record of a share that stays after all (its encryption or its folder could not go).
void RecordPutBack(ZUVOSHAREDB *pDb, const ZUVOSHARE *pShare)
{
    const int code = ZUVLCErrGet();
    if (ZUVOShareDBSet(pDb, nullptr, pShare) != 0) {
        Log(LOG_ERR, "%s:%d The record of share %s could not be stored again; its data stays at %s", __FILE_NAME__,
            __LINE__, pShare->szName, pShare->szPath);
    }
    ZUVLC_ERR_SET(code);
}

void FtpRootClear(const char *szName)
{
    if (ZUVLCFileLock(kSettingsLockExclusive, 5) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean ftpanonymousroot of /etc/zuvoinfo.conf", __FILE_NAME__, __LINE__);
        return;
    }
    char szRoot[492] = {};
    if (ZUVLCFileGetKeyValue(kInfo, "ftpanonymousroot", szRoot, sizeof szRoot, 0) > 0 &&
        ZUVLCUnicodeUTF8StrCaseCmp(szRoot, szName) == 0) {
        if (ZUVLCFileSetKeyValue(kInfo, "ftpanonymousroot", "", "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d Failed to clean ftpanonymousroot of /etc/zuvoinfo.conf", __FILE_NAME__, __LINE__);
        }
        if (ZUVLCFileCheckKeyValue(kInfo, "ftpanonymouschroot", "yes", 0) == 1 &&
            ZUVLCFileSetKeyValue(kInfo, "ftpanonymouschroot", "no", "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d Failed to set ftpanonymouschroot of /etc/zuvoinfo.conf", __FILE_NAME__, __LINE__);
        }
    }
    ZUVLCFileUnlock(kSettingsLock);
}

void FollowUps(const ZUVOSHARE *pShare, bool bNfs)
{
    const char *szName = pShare->szName;
    if (ZUVOAfpTimeMachineDel(szName) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove time machine share: %s", __FILE_NAME__, __LINE__, szName);
    }
    if (bNfs && ZUVONFSRuleRemove("/etc/exports", pShare->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove the rule of path: %s", __FILE_NAME__, __LINE__, pShare->szPath);
    }
    if (ZUVOBackupS2SWatchedShareDelete(pShare) != 0) {
        Log(LOG_ERR, "%s:%d Failed to delete S2S watched-share. shareName:[%s]", __FILE_NAME__, __LINE__, szName);
    }
    FtpRootClear(szName);
    const int id = ZUVOServiceIdGet(szName);
    if (id > 0) {
        Log(LOG_INFO, "%s:%d Start to del %s with id %d", __FILE_NAME__, __LINE__, szName, id);
        if (ZUVOServiceLinkRemove(id) != 0) {
            Log(LOG_ERR, "%s:%d Failed to delete %s with service id: %d", __FILE_NAME__, __LINE__, szName, id);
        }
        if (id == kServiceSurveillance && std::system("/usr/zuvo/bin/ipcevent -b &") != 0) {
            Log(LOG_ERR, "%s:%d Failed to delete Surveillance DB entries of event", __FILE_NAME__, __LINE__);
        }
    }
}

struct Run {
    char **pszNames;
    int n;
    int cleanData;
    ZUVLMRESULT *pResult;
    std::vector<ZUVOSHARE *> shares;
    ZUVLSZLIST *pRmList = nullptr;
    std::vector<zuvo::shares::journal::Entry> entries{}; // of the deletes whose folders were parked
    int nDeleted = 0;
    bool bDbDeleted = false;
    bool bParked = false;
    bool bSdDest = false;
    bool bUsbDest = false;
    char szSdDest[492] = {};
    char szUsbDest[492] = {};

    ~Run()
    {
        for (ZUVOSHARE *p : shares) {
            ZUVOShareFree(p);
        }
        ZUVLCSzListFree(pRmList);
    }
    int SetCore(int i, int code)
    {
        if (ZUVLCMResultSetCoreError(pResult, static_cast<unsigned>(i), code) != 0) {
            Log(LOG_DEBUG, "%s:%d ZUVLCMResultSetCoreError fail", __FILE_NAME__, __LINE__);
            return -1;
        }
        return 0;
    }
};

// A change of a share to delete that was cut short (a delete among them) is taken up before anything else,
// under the exclusive lock: a share whose delete was cut short after its record went would otherwise be
// reported missing with its parked folder left. 0; -1 with the error record set.
int TakeUpFirst(Run &r)
{
    std::vector<zuvo::shares::journal::Entry> entries;
    if (zuvo::shares::journal::ReadAll(&entries) == 0 && entries.empty()) {
        return 0;
    }
    if (ZUVLCFileLock(kSmbLockExclusive, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    ZUVOSHAREDB *pDb = ZUVOShareDBOpenDefault();
    int rc = 0;
    bool bChanged = false;
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        rc = -1;
    }
    for (int i = 0; rc == 0 && i < r.n; ++i) {
        std::string name = Str(r.pszNames[i]);
        if (!name.empty() && zuvo::shares::set::JournalFirst(pDb, &name, nullptr, &bChanged) != 0) {
            rc = -1;
        }
    }
    if (pDb != nullptr) {
        if (bChanged && ZUVOShareDBDump(pDb) != 0) {
            rc = -1;
        }
        const int code = ZUVLCErrGet();
        ZUVOShareDBClose(pDb);
        ZUVLC_ERR_SET(code);
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return -1;
    }
    return rc;
}

// Every record read under the shared lock, for the plug-ins' pre phase. 0 when at least one share
// was found; -1.
int ReadRecords(Run &r)
{
    if (ZUVLCFileLock(kSmbLockShared, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    ZUVOSHAREDB *pDb = ZUVOShareDBOpenDefault();
    int rc = 0;
    int nFound = 0;
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        rc = -1;
    }
    for (int i = 0; rc == 0 && i < r.n; ++i) {
        const char *szName = r.pszNames[i];
        ZUVOSHARE *pShare = nullptr;
        if (szName == nullptr || szName[0] == '\0') {
            rc = r.SetCore(i, ZUVLC_ERR_BAD_PARAMETER);
            pShare = SubstituteRecord(szName);
        } else if (ZUVOShareDBGet(pDb, szName, &pShare) != 0) {
            Log(LOG_ERR, "%s:%d Fail to get share info", __FILE_NAME__, __LINE__);
            rc = r.SetCore(i, ZUVLCErrGet());
            ZUVOShareFree(pShare);
            pShare = SubstituteRecord(szName);
        } else {
            ++nFound;
        }
        r.shares[i] = pShare;
    }
    if (pDb != nullptr) {
        ZUVOShareDBClose(pDb);
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return -1;
    }
    if (rc == 0 && nFound == 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
        return -1;
    }
    return rc;
}

// The deletion of one share under the exclusive lock. 0 (the share deleted, or skipped with its own error); -1
// when a result could not be recorded.
int DeleteOne(Run &r, ZUVOSHAREDB *pDb, int i, bool bMap, bool bNfs)
{
    // A change of this share that was cut short is taken up first, and a share whose folder another change
    // still uses stays.
    std::string name = r.pszNames[i];
    if (zuvo::shares::set::JournalFirst(pDb, &name, nullptr, &r.bDbDeleted) != 0) {
        return r.SetCore(i, ZUVLCErrGet());
    }
    // Read again under the exclusive lock: what the shared read saw may have changed since.
    ZUVOSHARE *pShare = nullptr;
    if (ZUVOShareDBGet(pDb, name.c_str(), &pShare) != 0 ||
        zuvo::shares::set::JournalFirst(pDb, &name, pShare, &r.bDbDeleted) != 0) {
        Log(LOG_ERR, "%s:%d Fail to get share info", __FILE_NAME__, __LINE__);
        ZUVOShareFree(pShare);
        return r.SetCore(i, ZUVLCErrGet());
    }
    ZUVOShareFree(r.shares[i]);
    r.shares[i] = pShare;
    const char *szName = pShare->szName;
    const char *szPath = pShare->szPath;
    const bool bEncrypted = (pShare->flags & ZUVO_SHARE_ENC_MOUNTED) != 0;
    const int mount = ZUVOFSHasMountPoint(szPath);
    if (mount < 0) {
        Log(LOG_ERR, "%s:%d Fail to check ZUVOFSHasMountPoint(%s)[0x%04X %s:%d]", __FILE_NAME__, __LINE__, szPath,
            ZUVLC_ERR_ARGS);
    }
    // Data about to be removed may have a mount below it that the check could not see: it counts as one.
    const bool bMounted = mount == 1 || (mount < 0 && r.cleanData == 1);
    if (bMounted && !bEncrypted && ZUVOFSIsoRemoteUnmount(szPath, 0x1A0, 1) != 0) {
        Log(LOG_ERR, "%s:%d Fail to delete share (%s, %s), because fail to unmount iso/remote mount points",
            __FILE_NAME__, __LINE__, szName, szPath);
        return r.SetCore(i, kErrUnmount);
    }
    if ((pShare->flags & ZUVO_SHARE_FILEINDEX) != 0) {
        ZUVOIndexFindexNotify(szName, 1);
    }
    if (bMap && (StartsWith(szPath, "/volumeUSB") || StartsWith(szPath, "/volumeSATA"))) {
        ZUVLCFileRemoveSection(ZUVO_SHARE_MAP_PATH, szName);
    }
    const bool bSd = r.szSdDest[0] != '\0' && std::strcmp(r.szSdDest, szName) == 0;
    const bool bUsb = r.szUsbDest[0] != '\0' && std::strcmp(r.szUsbDest, szName) == 0;
    ZUVOIndexAddDir(szPath, 2);
    // A delete that removes data journals where the data goes before its first step.
    zuvo::shares::journal::Entry entry;
    if (r.cleanData == 1) {
        entry.road = zuvo::shares::journal::kRoadDelete;
        entry.oldRec = zuvo::shares::journal::RecordOf(pShare);
        entry.aside = zuvo::shares::move::ParkedNameOf(szPath);
        if (bEncrypted) {
            ZUVOSHAREENC enc{};
            std::snprintf(enc.szName, sizeof enc.szName, "%s", szName);
            enc.pShare = pShare;
            if (ZUVOShareEncryptionAction(ZUVO_SHARE_ENC_PATH_GET, &enc) != 0) {
                return r.SetCore(i, ZUVLCErrGet());
            }
            entry.lowerOld = enc.szEncPath;
        }
        if (entry.aside.empty() || zuvo::shares::journal::Write(entry) != 0) {
            return r.SetCore(i, ZUVLCErrGet());
        }
    }
    // The record goes before what cannot be undone: a share whose record stays keeps its encryption and its
    // folder, and the store's failure is the share's result.
    if (ZUVOShareDBDelete(pDb, szName) != 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND &&
        ZUVLCErrGet() != ZUVO_ERR_SHARE_NOT_FOUND) {
        const int code = ZUVLCErrGet();
        Log(LOG_WARNING, "%s:%d Failed to delete the share: %s", __FILE_NAME__, __LINE__, szName);
        zuvo::shares::journal::Remove(entry);
        return r.SetCore(i, code);
    }
    r.bDbDeleted = true;
    // smb.conf no longer names the share before its data goes: after a restart it would name a share whose
    // data was taken away.
    if (!entry.file.empty() && ZUVOShareDBDump(pDb) != 0) {
        const int code = ZUVLCErrGet();
        PutBackAndEnd(pDb, pShare, entry);
        return r.SetCore(i, code);
    }
    // From here the encryption and the folder go: a later run finishes the delete.
    if (!entry.file.empty() && bEncrypted && zuvo::shares::journal::Mark(entry, "encryption") != 0) {
        const int code = ZUVLCErrGet();
        PutBackAndEnd(pDb, pShare, entry);
        return r.SetCore(i, code);
    }
    // The folder is touched only once the encryption is gone from it: a share still mounted would have its
    // decrypted view removed or parked.
    // A view that stays mounted is a mount inside the folder that could not be removed.
    if (bEncrypted && EncryptionTakeAway(pShare, r.cleanData) != 0) {
        Log(LOG_ERR, "%s:%d Fail to delete share (%s, %s), because its encryption could not be removed", __FILE_NAME__,
            __LINE__, szName, szPath);
        StaysAfterAll(pDb, pShare, entry);
        return r.SetCore(i, kErrUnmount);
    }
    if (r.cleanData == 1) {
        if (zuvo::shares::move::ParkAt(szPath, entry.aside) != 0) {
            const int code = ZUVLCErrGet();
            Log(LOG_WARNING, "%s:%d ZUVOShareMove2Tmp() failed; szPath == [%s]", __FILE_NAME__, __LINE__, szPath);
            StaysAfterAll(pDb, pShare, entry);
            return r.SetCore(i, code);
        }
        ZUVLCSzListPush(&r.pRmList, entry.aside.c_str());
        r.entries.push_back(entry);
        r.bParked = true;
    } else {
        SHAREIRemoveDir(szPath, 1);
    }
    r.bSdDest = r.bSdDest || bSd;
    r.bUsbDest = r.bUsbDest || bUsb;
    if (r.SetCore(i, 0) != 0) {
        return -1;
    }
    ++r.nDeleted;
    FollowUps(pShare, bNfs);
    return 0;
}

// Under the exclusive smb lock: each share deleted, the copy destinations reset and smb.conf rewritten. 0; -1
// with the error record set.
int DeleteAll(Run &r)
{
    const bool bNfs = ZUVLCConfSupportCheck("supportNFS") == 1;
    if (ZUVLCConfSupportCheck("sdcopy") == 1 && USBCopyGetDestFolder(2, r.szSdDest, sizeof r.szSdDest) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get SDCopy destination folder", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVLCConfSupportCheck("usbcopy") == 1 && USBCopyGetDestFolder(1, r.szUsbDest, sizeof r.szUsbDest) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get USBCopy destination folder", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVLCFileLock(kSmbLockExclusive, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        Log(LOG_ERR, "%s:%d Cannot lock smb.conf.", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVOSHAREDB *pDb = ZUVOShareDBOpenDefault();
    int rc = 0;
    if (pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        Log(LOG_ERR, "%s:%d Connot open the database.", __FILE_NAME__, __LINE__);
        rc = -1;
    } else {
        struct stat st;
        const bool bMap = ::stat(ZUVO_SHARE_MAP_PATH, &st) == 0;
        ZUVLCErrSet(0);
        int *pCore = ZUVLCMResultCoreErrorsGet(r.pResult);
        for (int i = 0; rc == 0 && i < r.n; ++i) {
            if (pCore[i] == kNotDone) {
                rc = DeleteOne(r, pDb, i, bMap, bNfs);
            }
        }
        if (rc == 0 && r.nDeleted == 0) {
            if (ZUVLCErrGet() == 0) {
                ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
            }
            rc = -1;
        }
        const struct {
            bool bWas;
            int kind;
            const char *szDest;
        } resets[] = {{r.bSdDest, 2, r.szSdDest}, {r.bUsbDest, 1, r.szUsbDest}};
        for (const auto &reset : resets) {
            if (rc == 0 && reset.bWas && USBCopyResetShareFolder(reset.kind, reset.szDest, reset.szDest) <= 0) {
                Log(LOG_ERR, "%s:%d Failed to reset share folder: %s", __FILE_NAME__, __LINE__, reset.szDest);
                if (ZUVLCMResultSetPluginError(r.pResult) != 0) {
                    Log(LOG_ERR, "%s:%d ZUVLCMResultSetPluginError fail", __FILE_NAME__, __LINE__);
                    rc = -1;
                }
            }
        }
        // The shares deleted stay reported as deleted when smb.conf cannot follow: their keys, mounts, key
        // files and folders are gone already. The call fails with the dump's code.
        if (r.bDbDeleted && ZUVOShareDBDump(pDb) != 0) {
            rc = -1;
            // A delete with data had smb.conf stop naming its share before its folder was parked; the dump that
            // failed is that of the deletes that keep their data. The parked folders' entries stay all the same,
            // as the call fails: the next call that meets one finishes its delete.
            r.entries.clear();
        }
        int code = ZUVLCErrGet();
        const char *file = ZUVLCErrGetFile();
        int line = ZUVLCErrGetLine();
        ZUVOShareDBClose(pDb);
        ZUVLCErrSetEx(code, file, line);
    }
    if (ZUVLCFileUnlock(kSmbLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        rc = -1;
    }
    return rc;
}

} // namespace

int ZUVOShareDelete(char **pszNames, int n, int cleanData, ZUVLMRESULT **ppResult)
{
    if (pszNames == nullptr || n < 0 || ppResult == nullptr || *ppResult == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    ZUVLMRESULT *pResult = ZUVLCMResultInit(*ppResult, static_cast<unsigned>(n), kNotDone);
    if (pResult == nullptr) {
        if (ZUVLCErrGet() == ZUVLC_ERR_OUT_OF_MEMORY) {
            *ppResult = nullptr;
        }
        return -1;
    }
    *ppResult = pResult;
    Run r{pszNames, n, cleanData, pResult, std::vector<ZUVOSHARE *>(static_cast<size_t>(n), nullptr)};
    if (TakeUpFirst(r) != 0 || ReadRecords(r) != 0) {
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVO_SHARE_DEL_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SHARE_DEL_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SHARE_DEL_PLUGIN_CTX))));
    if (!ctx) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ctx->pCoreErrors = ZUVLCMResultCoreErrorsGet(pResult);
    ctx->nShares = n;
    ctx->ppShares = r.shares.data();
    ctx->cleanData = cleanData;
    if (ZUVOPluginInit("share", "share_delete", &ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin init[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    if (ShareDeletePluginArgsSet(ZUVO_PLUGIN_PHASE_PRE, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (PRE)", __FILE_NAME__, __LINE__);
    }
    int rc = 0;
    r.pRmList = ZUVLCSzListAlloc(1024);
    // A mount that stays below a parked folder (not one the iso/remote unmount takes) is another volume's data:
    // the removal does not descend into it.
    if (r.pRmList == nullptr || ZUVLCSzListPush(&r.pRmList, "/bin/rm") < 0 || ZUVLCSzListPush(&r.pRmList, "-rf") < 0 ||
        ZUVLCSzListPush(&r.pRmList, "--one-file-system") < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        rc = -1;
    } else {
        rc = DeleteAll(r);
    }
    if (r.bParked && r.pRmList != nullptr) {
        // Started after the lock was released and not waited for: the parked folders are no share's any more.
        std::vector<char *> argv;
        for (int i = 0; i < r.pRmList->nItem; ++i) {
            argv.push_back(ZUVLCSzListGet(r.pRmList, i));
        }
        argv.push_back(nullptr);
        if (ZUVLCProcExecArgv("/bin/rm", argv.data(), 0) < 0) {
            Log(LOG_ERR, "%s:%d Remove shares failed. errno=%d/%m", __FILE_NAME__, __LINE__, errno);
            ZUVLC_ERR_SET(kErrRemoveStart);
            ZUVLCMResultSetPluginError(pResult);
        } else {
            // An entry that stays fails the call: the next call that meets it finishes its delete.
            for (const zuvo::shares::journal::Entry &entry : r.entries) {
                if (zuvo::shares::set::JournalRemove(entry) != 0) {
                    ZUVLCMResultSetPluginError(pResult);
                }
            }
        }
    }
    if (rc == 0) {
        rc = pResult->pluginError != 0 || r.nDeleted == 0 ? -1 : 0;
    }
    const int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    const int line = ZUVLCErrGetLine();
    ctx->result = rc;
    if (ShareDeletePluginArgsSet(ZUVO_PLUGIN_PHASE_POST, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (POST)", __FILE_NAME__, __LINE__);
    }
    if (ZUVOPluginExit(&ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin exit[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
    }
    ZUVLCErrSetEx(code, file, line);
    return rc;
}

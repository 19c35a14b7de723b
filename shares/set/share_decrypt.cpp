// The road of a decryption: the decrypted view is copied into "@tmp" of the target volume while the old record,
// blocked, names the share; once the copy is whole the record names it, blocked and plain, in smb.conf too, and
// only then do the view, the key files and the lower folder go and the clear copy take the share's path. Once
// the key files are gone the staged copy is the only readable one and is never dropped.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/sharedb.h"

namespace zuvo::shares::set {

namespace {

using zuvo::platform::Log;

// The stored status is no proof: the clear data can be read only through a view mounted at the share path,
// over a lower folder whose key file stands.
bool ViewStands(ShareChange &c)
{
    if (!zuvo::platform::IsMountPoint(c.szOldPath)) {
        return false;
    }
    ZUVOSHAREENC enc;
    return EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) == 0 &&
           ZUVOShareCheckFolderState(enc.szEncPath) == 1 && KeyFileStands(c.pOld->szName);
}

// True when something of the encryption of pEncrypted stands: the view, its lower folder, a key file, or the
// lower folder that took the share path once the key files went (with no key, what it holds is unreadable).
// Asked only while the clear copy stands at its private name, so that the share path holds nothing of it.
bool EncryptionStands(ShareChange &c, ZUVOSHARE *pEncrypted, bool *pLowerAtPath)
{
    ZUVOSHAREENC enc;
    const bool bLower = EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, pEncrypted, 0, 0, &enc) == 0 &&
                        ZUVOShareCheckFolderState(enc.szEncPath) == 1;
    const bool bView = zuvo::platform::IsMountPoint(pEncrypted->szPath);
    *pLowerAtPath = ZUVOShareCheckFolderState(pEncrypted->szPath) == 1 && !bView && !bLower;
    return bView || bLower || KeyFileStands(c.pNew->szName) || *pLowerAtPath;
}

// Takes away whatever of the encryption stands, deciding from what stands after each try: a step that failed
// for a moment (an unmount, a rename, a removal) is tried once more. Until all of it is gone the share's data
// would stand twice, the clear copy and the lower folder. 0; -1 (logged).
int EncryptionRemoved(ShareChange &c, ZUVOSHARE *pEncrypted)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool bLowerAtPath = false;
        if (!EncryptionStands(c, pEncrypted, &bLowerAtPath)) {
            return 0;
        }
        ZUVOSHAREENC enc;
        if (!bLowerAtPath && EncAction(ZUVO_SHARE_ENC_KEY_REMOVE, c.pNew->szName, pEncrypted, 0, 0, &enc) != 0) {
            Log(LOG_ERR, "%s:%d Delete old data failed.", __FILE_NAME__, __LINE__);
            continue;
        }
        if (EncryptionStands(c, pEncrypted, &bLowerAtPath) && bLowerAtPath &&
            zuvo::shares::copy::RemoveShareDir(pEncrypted->szPath) != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove the dir which path=%s and type=[0]", __FILE_NAME__, __LINE__,
                pEncrypted->szPath);
        }
    }
    bool bLowerAtPath = false;
    return EncryptionStands(c, pEncrypted, &bLowerAtPath) ? -1 : 0;
}

// A failure before the encryption goes: the first run undoes the decryption. Otherwise the share stays blocked
// for the next run, its data encrypted in the lower folder and, once smb.conf names it, clear in the copy. -1.
int FailBeforeStore(ShareChange &c)
{
    if (UndoFirstRunFailure(c, DecryptUndo) != 0) {
        Log(LOG_ERR, "%s:%d Share %s stays blocked: its data stands encrypted in %s%s%s", __FILE_NAME__, __LINE__,
            c.entry.oldRec.name.c_str(), c.entry.lowerOld.c_str(), c.entry.Passed("copied") ? ", clear in " : "",
            c.entry.Passed("copied") ? c.entry.staged.c_str() : "");
    }
    return -1;
}

// True when smb.conf, as last written, names the share szName at path.
bool SmbConfNames(const char *szName, const std::string &path)
{
    char szPath[4096] = {};
    return ZUVLCFileGetSectionValue(ZUVO_SMB_CONF_PATH, szName, "path", szPath, sizeof szPath) == 0 && path == szPath;
}

// The folder the staged copy goes back into: its private folder, made again if need be, or "@tmp" itself for a
// copy that an earlier release staged right there.
bool StagedFolderStands(const std::string &staged)
{
    const std::string folder = zuvo::shares::copy::Dirname(staged.c_str());
    if (zuvo::shares::copy::Basename(folder.c_str()) == "@tmp") {
        return FolderAt(folder.c_str()) == 1;
    }
    return MakePrivateFolder(staged) == 0;
}

} // namespace

int ShareDecrypt(ShareChange &c)
{
    // Without the view the copy would take an empty mount point, and the key files and the lower folder would
    // then go with nothing readable left.
    if (!ViewStands(c)) {
        Log(LOG_ERR, "%s:%d Share %s is not mounted at %s, mount it before decrypting it", __FILE_NAME__, __LINE__,
            c.szOldName, c.szOldPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool bSameVolume = false;
    if (MoveTargetCheck(c, c.szOldPath, &bSameVolume) != 0) {
        return -1;
    }
    if (c.bPathChanged && !zuvo::shares::copy::HoldsNothing(zuvo::shares::copy::FolderEmptiness(c.szNewPath))) {
        Log(LOG_ERR, "%s:%d Failed to clean share at path : %s, zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, c.szNewPath,
            static_cast<unsigned>(ZUVO_ERR_COPY_CLEAN));
        ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
        return -1;
    }
    ZUVOSHAREENC enc;
    if (EncAction(ZUVO_SHARE_ENC_PATH_GET, nullptr, c.pOld, 0, 0, &enc) != 0) {
        return -1;
    }
    c.entry.lowerOld = enc.szEncPath;
    c.entry.staged = PrivateStagedName(c.szNewPath, "decrypt");
    if (c.entry.staged.empty()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (JournalBegin(c, journal::kRoadDecrypt) != 0) {
        return -1;
    }
    if (BlockWhileDataChanges(c) != 0) {
        JournalEnd(c);
        return -1;
    }
    return DecryptSteps(c, DecryptStage::Copy);
}

int DecryptSteps(ShareChange &c, DecryptStage from)
{
    const char *szStaged = c.entry.staged.c_str();
    if (from == DecryptStage::Copy) {
        if (FolderAt(szStaged) != 0 && zuvo::shares::copy::RemoveShareDir(szStaged) != 0) {
            return FailBeforeStore(c);
        }
        if (CopyWhole(c, c.szOldPath, szStaged) != 0 || journal::Mark(c.entry, "copied") != 0) {
            return FailBeforeStore(c);
        }
        from = DecryptStage::StoreAtCopy;
    }
    if (from == DecryptStage::StoreAtCopy) {
        // The record names the whole clear copy, plain and blocked, in smb.conf too, before anything of the
        // encryption goes: from here on the copy is the share's data.
        ZUVOSHARE tmpl = *c.pNew;
        tmpl.szPath = c.entry.staged.data();
        tmpl.flags = (tmpl.flags & ~uint32_t{ZUVO_SHARE_FILEINDEX}) | (c.entry.oldRec.flags & ZUVO_SHARE_FILEINDEX);
        if (PublishBlocked(c, &tmpl) != 0 || journal::Mark(c.entry, "stored") != 0) {
            return FailBeforeStore(c);
        }
        from = DecryptStage::Remove;
    }
    if (from == DecryptStage::Remove) {
        ZUVOSHARE encrypted = *c.pOld;
        encrypted.szPath = const_cast<char *>(c.szOldPath);
        encrypted.flags = (encrypted.flags & ~uint32_t{ZUVO_SHARE_ENC_MASK}) | ZUVO_SHARE_ENC_MOUNTED;
        if (EncryptionRemoved(c, &encrypted) != 0 || PlaceCopy(szStaged, c.szNewPath) != 0) {
            Log(LOG_ERR, "%s:%d The clear data of share %s is kept in %s", __FILE_NAME__, __LINE__, c.pNew->szName,
                szStaged);
            return -1;
        }
    }
    if (StoreChanged(c, true) != 0 || JournalEnd(c) != 0) {
        // While smb.conf names the copy at its private name (the run a take-up takes up may have written its last
        // one already), the copy goes back there, so that smb.conf names the data.
        KeptError kept;
        if (SmbConfNames(c.pNew->szName, c.entry.staged) && StagedFolderStands(c.entry.staged) &&
            ::renameat2(AT_FDCWD, c.szNewPath, AT_FDCWD, szStaged, RENAME_NOREPLACE) == 0) {
            ZUVOSHARE tmpl = *c.pNew;
            tmpl.szPath = c.entry.staged.data();
            StoreEntryRecordBlocked(c, &tmpl);
        }
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::set

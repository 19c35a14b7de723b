// The roads of a share change and the steps they share. Each road is a function of its own that takes the facts
// the change decides from, gathered once before its first step, and keeps its failure handling beside the step
// it undoes.
#pragma once

#include <cstdint>
#include <string>

#include "zuvoshares/copy.h"
#include "zuvoshares/encryption.h"
#include "zuvoshares/share.h"
#include "zuvoshares/sharedb.h"

namespace zuvo::shares::set {

constexpr int kErrFolderInTheWay = 0x9A00;

// One share change: what it works on, what stood before its first step, and how far it got.
struct ShareChange {
    ZUVOSHAREDB *pDb = nullptr;
    const char *szOldName = nullptr;
    ZUVOSHARE *pOld = nullptr;
    ZUVOSHARE *pNew = nullptr;
    const ZUVO_COPY_OPT *pCopyOpt = nullptr;
    bool *pDbChanged = nullptr; // the cache received a record that smb.conf must follow

    const char *szOldPath = nullptr;
    const char *szNewPath = nullptr;
    bool bPathChanged = false;
    bool bForeignMount = false; // something other than the share's own view is mounted at its path
    std::string stagedCopy;     // where a two-step move stages its copy
    uint32_t oldFlags = 0;      // the old record's flags as read, before a step changed them

    bool bStaged = false;       // a copy waits in "@tmp" for the final move step
    bool bKeyFilesGone = false; // a decryption took the key files away: the staged copy may be the only clear one
    std::string keptCopy;       // the private name a kept staged copy got
};

// The roads. Each returns 0; -1 with the error record holding the first failure's code.
int ShareModify(ZUVOSHAREDB *pDb, const char *szOldName, ZUVOSHARE *pNew, const ZUVO_COPY_OPT *pCopyOpt,
                bool *pDbChanged);
int ShareRenameInPlace(ShareChange &c);
int ShareMoveWithinVolume(ShareChange &c);
int ShareMoveAcrossVolumes(ShareChange &c);
int ShareEncrypt(ShareChange &c);
// An encryption asked for again after one that did not end, taken up from what stands (its backup folder, its
// view): 1 done, -1 failed, 0 when nothing is left of such an encryption.
int ShareEncryptTakeUp(ShareChange &c);
// The same for a decryption that stored its record at its whole staged copy and did not end: 1 done, -1
// failed, 0 nothing to take up.
int ShareDecryptTakeUp(ShareChange &c);
int ShareDecrypt(ShareChange &c);

// ---- Steps and helpers the roads share ----

bool IsEncrypted(uint32_t flags);
uint32_t StatusOf(uint32_t flags);
const char *Str(const char *sz);
bool Same(const char *a, const char *b);
void SaveError(int *pCode, const char **pFile, int *pLine);
int ShareWriteBioCheckAndSet(const char *szSharePath);
int ShareDBSetAndDump(ZUVOSHAREDB *pDb, ZUVOSHARE *pShare, const char *szName);
int EncAction(int action, const char *szName, ZUVOSHARE *pShare, int mode, int16_t lenEncKey, ZUVOSHAREENC *pEnc);
void StoreBlockedAt(ZUVOSHAREDB *pDb, const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, const char *szDataPath);
void NameFollowUps(const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, bool bPathMoved);

// The checks before data moves from szFrom to the new path: nothing foreign mounted at the old path, the write
// setting of the target's RAID, and the volumes of both; *pSameVolume tells whether they share one.
int MoveTargetCheck(ShareChange &c, const char *szFrom, bool *pSameVolume);
// Stores the old record blocked (as changed by the road) and publishes it before its data moves. A failure puts
// the record back as it stood, since nothing moved yet. 0; -1.
int BlockForMove(ShareChange &c);
// True when a share record names path or a folder inside it, or when the records cannot all be read: a staged
// path such a record names holds a kept copy, maybe the only clear one of a decryption that failed.
bool RecordNames(ZUVOSHAREDB *pDb, const std::string &path);
// Copies szFrom into the staging folder of the new path, after the old record was stored blocked.
int StageCopy(ShareChange &c, const char *szFrom);
// Puts the staged copy in place of the new path and removes szFrom.
int PlaceStaged(ShareChange &c, const char *szFrom);
// Stores the new record and makes everything that names the share follow it.
int StoreChanged(ShareChange &c, bool bPathMoved);
// Moves an encrypted share's lower folder and key file with its path and name.
int LowerFolderMove(ShareChange &c, bool bSameVolume);
// Moves the key file to the new name, wrapped for it (nothing when it has that name already). 0; -1.
int KeyFileToNewName(ShareChange &c);
// The same after the new record was stored: a failure blocks the record at the new path.
int KeyFileRename(ShareChange &c);
// A staged copy goes, unless it is the only clear copy of the share (which is then logged).
void DropStaged(ShareChange &c);
// A failure after the new record was stored: the record names the folder whose data is whole, blocked. -1.
int FailAfterStore(ShareChange &c, const char *szDataPath);

} // namespace zuvo::shares::set

// The name follow-ups of a share change: each failure is logged and the change goes on, since the new record is
// stored already and smb.conf must follow it.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"
#include "zuvocore/lock.h"
#include "zuvocore/unicode.h"
#include "zuvoservices/nfs.h"
#include "zuvoservices/service.h"
#include "zuvoshares/copydest.h"

namespace zuvo::shares::set {

namespace {
// Carries a share's new name and path into the settings outside the share record that still hold
// the old ones: the NFS rules, the copy destinations, the anonymous FTP root, the default share
// and the services. The old record supplies the value to look for, the new record the value to put
// in its place. No step depends on the result of an earlier one, and the void return leaves the
// caller with nothing but the log to tell of a failure.
constexpr char kInfo[] = "/etc/zuvoinfo.conf";
constexpr unsigned kSettingsLockExclusive = 0x806;
constexpr unsigned kSettingsLock = 0x800;
} // namespace

using zuvo::platform::Log;

void NameFollowUps(const ZUVOSHARE *pOld, const ZUVOSHARE *pNew, bool bPathMoved)
{
    // The NFS rules are matched by path, so a rename that leaves the folder in place has nothing
    // to change here.
    if (ZUVLCConfSupportCheck("supportNFS") == 1 && bPathMoved &&
        ZUVONFSRuleChangePath("/etc/exports", pOld->szPath, pNew->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to change path from %s to %s", __FILE_NAME__, __LINE__, pOld->szPath, pNew->szPath);
    }
    struct CopyDest {
        const char *support;
        const char *key;
        int kind;
        const char *what;
    };
    // Key and kind of a row belong together: the key is read here to find the current destination,
    // the kind tells the setter which one to replace.
    static const CopyDest dests[] = {
        {"sdcopy", "sdcopyfolder", 2, "SDCopy"},
        {"usbcopy", "usbcopyfolder", 1, "USBCopy"},
    };
    for (const CopyDest &d : dests) {
        if (ZUVLCConfSupportCheck(d.support) != 1) {
            continue;
        }
        // Cleared on each pass, so the SD destination can't be taken for the USB one.
        char szDest[492] = {};
        if (ZUVLCFileGetKeyValue(kInfo, d.key, szDest, sizeof szDest, 0) < 0) {
            Log(LOG_ERR, "%s:%d Failed to get %s destination folder", __FILE_NAME__, __LINE__, d.what);
        } else if (std::strcmp(szDest, pOld->szName) == 0 && USBCopySetDestFolder(d.kind, pNew) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get %s destination folder", __FILE_NAME__, __LINE__, d.what);
        }
    }
    // Smb lock first, then the settings lock, both exclusive from the start: the core refuses to turn a
    // shared lock into an exclusive one.
    if (ZUVLCFileLock(kSettingsLockExclusive, 5) != 0) {
        Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__, ZUVLCErrGet());
    } else {
        char szFtp[492] = {};
        if (ZUVLCFileGetKeyValue(kInfo, "ftpanonymousroot", szFtp, sizeof szFtp, 0) < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
        } else if (szFtp[0] != '\0' && ZUVLCUnicodeUTF8StrCaseCmp(szFtp, pOld->szName) == 0 &&
                   ZUVLCFileSetKeyValue(kInfo, "ftpanonymousroot", pNew->szName, "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d ZUVLCFileGetKeyValue failed!! zuvoerr=[0x%04X]", __FILE_NAME__, __LINE__,
                ZUVLCErrGet());
        }
        char szDef[32] = {};
        const int got = ZUVLCFileGetKeyValue(kInfo, "defshare", szDef, sizeof szDef, 0);
        const bool bAbsent = got <= 0 || szDef[0] == '\0';
        const char *szCur = bAbsent ? "public" : szDef;
        // With no default stored and "public" renamed to "docs", "docs" is written; with "music"
        // renamed instead, "public" is written out. A stored "video" matches neither, so null
        // skips the write.
        const char *szSet = std::strcmp(szCur, pOld->szName) == 0 ? pNew->szName : bAbsent ? "public" : nullptr;
        if (szSet != nullptr && ZUVLCFileSetKeyValue(kInfo, "defshare", szSet, "%s=\"%s\"\n") < 0) {
            Log(LOG_ERR, "%s:%d Failed to set key value(%s=\"%s\").", __FILE_NAME__, __LINE__, "defshare", szSet);
        }
        ZUVLCFileUnlock(kSettingsLock);
    }
    // Runs after the unlock, and also when the settings lock could not be taken.
    if (ZUVOServiceShareUpdate(pOld->szName, pNew->szName, pNew->szPath) != 0) {
        Log(LOG_ERR, "%s:%d Failed to update service linke from %s to %s.", __FILE_NAME__, __LINE__, pOld->szName,
            pNew->szName);
    }
}

} // namespace zuvo::shares::set

// Action 1, the lock of a decrypted share: the decrypted view is unmounted, the kernel forgets the key and the
// share path is left an empty mount point.
#include <cerrno>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_set_internal.h"
#include "zuvocore/err.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

namespace {

// Stores the status bits of a share read by name. 0; -1 (logged).
int StatusStore(const ZUVOSHAREENC *pEnc, const ZUVOSHARE *pOwn, uint32_t status)
{
    if (zuvo::shares::set::ShareSetStatus(pOwn, status) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOShareSet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName, ZUVLCErrGet());
        return -1;
    }
    return 0;
}

void OwnRelease(ZUVOSHAREENC *pEnc, ZUVOSHARE *pOwn)
{
    ZUVOShareFree(pOwn);
    if (pOwn != nullptr) {
        pEnc->pShare = nullptr;
    }
}

} // namespace

int ShareEncLock(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    ZUVOSHARE *pOwn = nullptr;
    if (RecordGet(pEnc, &pOwn) != 0) {
        return -1;
    }
    ZUVOSHARE *pShare = pEnc->pShare;
    // A status that says locked is not taken on trust: a view mounted at an encrypted share's path is taken
    // down whatever the record says.
    const bool viewStands =
        (pShare->flags & ZUVO_SHARE_ENC_MOUNTED) != 0 && zuvo::platform::IsMountPoint(SharePathOf(pShare));
    if ((pShare->flags & ZUVO_SHARE_ENC_MASK) != ZUVO_SHARE_ENC_MOUNTED && !viewStands) {
        Log(LOG_INFO, "%s:%d [%s] is not a decrypted share.", kSource, __LINE__, pEnc->szName);
        OwnRelease(pEnc, pOwn);
        return 0;
    }
    const char *szPath = SharePathOf(pShare);
    // The status of a share read by name is stored before its view goes: a store that fails then leaves the
    // share mounted as its record says, where a store after the unmount could fail and leave a record that
    // offers the bare mount point as the decrypted share, for clients to write clear text into.
    zuvo::platform::RacePoint(zuvo::platform::kRaceEncLockStore, szPath);
    const uint32_t statusBefore = pShare->flags & ZUVO_SHARE_ENC_MASK;
    if (pOwn != nullptr && StatusStore(pEnc, pOwn, ZUVO_SHARE_ENC_LOCKED) != 0) {
        OwnRelease(pEnc, pOwn);
        return -1;
    }
    char umount[] = "/bin/umount";
    char fk[] = "-fk";
    char *umountArgv[] = {umount, fk, const_cast<char *>(szPath), nullptr};
    const bool wasMounted = zuvo::platform::IsMountPoint(szPath);
    const int status = RunPlain(umount, umountArgv);
    // A share stored as locked while its decrypted view stays readable would be emptied through that view by a
    // later removal: the lock stops here, the status put back. A view that was not mounted at all (umount
    // then says so by its status) leaves nothing to fear.
    if (status < 0 || (status != 0 && wasMounted) || zuvo::platform::IsMountPoint(szPath)) {
        Log(LOG_ERR, "%s:%d umount(%s) failed. errno=%d/%m", kSource, __LINE__, szPath, errno);
        int code = ZUVLC_ERR_CHILD;
        if (pOwn != nullptr) {
            StatusStore(pEnc, pOwn, statusBefore);
        }
        ZUVLCErrSetEx(code, kSource, __LINE__);
        OwnRelease(pEnc, pOwn);
        return -1;
    }
    char keyctl[] = "/usr/zuvo/sbin/keyctl";
    char clear[] = "clear";
    char user[] = "@u";
    char *keyctlArgv[] = {keyctl, clear, user, nullptr};
    if (RunPlain(keyctl, keyctlArgv) < 0) {
        Log(LOG_ERR, "%s:%d encrypt(%s) failed. errno=%d/%m", kSource, __LINE__, szPath, errno);
    }
    ShareEncMountPointClean(szPath, pEnc->szName);
    pShare->flags = (pShare->flags & ~static_cast<uint32_t>(ZUVO_SHARE_ENC_MASK)) | ZUVO_SHARE_ENC_LOCKED;
    OwnRelease(pEnc, pOwn);
    return 0;
}

} // namespace zuvo::shares::enc

// Action 2, the mount of a locked share with its key: the lower folder is mounted decrypted on the share path.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

int ShareEncMount(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    ZUVOSHARE *pOwn = nullptr;
    if (pEnc->pShare != nullptr) {
        pEnc->pShare->lenEncKey = pEnc->lenEncKey;
    } else if (RecordGet(pEnc, &pOwn) != 0) {
        return -1;
    }
    ZUVOSHARE *pShare = pEnc->pShare;
    auto fail = [&]() {
        ZUVOShareFree(pOwn);
        if (pOwn != nullptr) {
            pEnc->pShare = nullptr;
        }
        return -1;
    };
    if ((pShare->flags & ZUVO_SHARE_ENC_MASK) != ZUVO_SHARE_ENC_LOCKED) {
        Log(LOG_INFO, "%s:%d [%s] is not an encrypted share.", kSource, __LINE__, pEnc->szName);
        fail();
        return 0;
    }
    if (KeyVerifyMode(pEnc, pEnc->mode) != 0) {
        Log(LOG_DEBUG, "%s:%d KeyVerify failed.", kSource, __LINE__);
        return fail();
    }
    pShare = pEnc->pShare;
    if (ZUVOShareEncryptionPathGet(pEnc) != 0) {
        Log(LOG_ERR, "%s:%d get EncPath failed.", kSource, __LINE__);
        return fail();
    }
    const char *szPath = SharePathOf(pShare);
    for (const char *szFolder : {static_cast<const char *>(pEnc->szEncPath), szPath}) {
        bool made = false;
        if (FolderEnsure(szFolder, 0700, &made) != 0) {
            Log(LOG_ERR, "%s:%d Failed to mkdir(%s)", kSource, __LINE__, szFolder);
            return fail();
        }
        if (made) {
            ::chmod(szFolder, 0777);
        }
    }
    if (pShare->lenEncKey != 16) {
        pShare->lenEncKey = 32;
    }
    // The key reaches the mount helper on its standard input, never in the option text.
    char options[256];
    std::snprintf(options, sizeof options,
                  "key=passphrase:passphrase_passwd_fd=0,ecryptfs_cipher=aes,ecryptfs_key_bytes=%d,"
                  "ecryptfs_passthrough=n,no_sig_cache,ecryptfs_enable_filename_crypto",
                  static_cast<int>(pShare->lenEncKey));
    std::string input = std::string("passphrase_passwd=") + pEnc->szKey + "\n";
    char tool[] = "/usr/zuvo/sbin/mount.ecryptfs";
    char o[] = "-o";
    char *argv[] = {tool, pEnc->szEncPath, const_cast<char *>(szPath), o, options, nullptr};
    const int status = RunTool(tool, argv, input);
    explicit_bzero(input.data(), input.size());
    // Only a decrypted view on the share path counts: a share stored as mounted over its bare folder would take
    // the clients' clear text.
    // A view the tool mounted is taken down again on every failure after it ran, so that a share stored as
    // locked never shows its clear data.
    // The path is kept apart: the store frees a record read by name.
    const std::string path = szPath;
    auto failMounted = [&]() {
        if (ViewUnmount(path.c_str()) != 0 || zuvo::platform::IsMountPoint(path.c_str())) {
            Log(LOG_ERR, "%s:%d umount(%s) failed. errno=%d/%m", kSource, __LINE__, path.c_str(), errno);
        }
        return -1;
    };
    if (status != 0 || !zuvo::platform::IsMountPoint(szPath)) {
        Log(LOG_ERR, "%s:%d decrypt(%s) failed.", kSource, __LINE__, szPath);
        failMounted();
        ZUVLCErrSetEx(ZUVLC_ERR_CHILD, kSource, __LINE__);
        return fail();
    }
    pShare->flags = (pShare->flags & ~static_cast<uint32_t>(ZUVO_SHARE_ENC_MASK)) | ZUVO_SHARE_ENC_MOUNTED;
    if (RecordPut(pEnc, pOwn) != 0) {
        int code = ZUVLCErrGet();
        const char *file = ZUVLCErrGetFile();
        int line = ZUVLCErrGetLine();
        failMounted();
        ZUVLCErrSetEx(code, file, line);
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::enc

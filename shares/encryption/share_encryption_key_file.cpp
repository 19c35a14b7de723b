// Actions 3 and 4: writing a share's key file (and its one backup), checking a key against it and recovering
// the wrapped value from it. The key and the passphrases reach the tools on their standard input only.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

int KeyDirEnsure()
{
    bool made = false;
    if (FolderEnsure(kKeyDir, 0700, &made) != 0) {
        Log(LOG_ERR, "%s:%d Failed to create encrypt key dir.", kSource, __LINE__);
        return -1;
    }
    ::chmod(kKeyDir, 0700);
    return 0;
}

// The backup copy "<key folder>/<name>@<seconds>" of the key file, written root-only through the safe rewrite.
// Its path, or an empty text when it could not be written.
std::string BackupWrite(const ZUVOSHAREENC *pEnc)
{
    char backup[4096];
    std::snprintf(backup, sizeof backup, "%s/%s@%ld", kKeyDir, pEnc->szName, static_cast<long>(std::time(nullptr)));
    std::string content;
    zuvo::core::UniqueFd in(::open(pEnc->szKeyFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in) {
        return "";
    }
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        content.append(buf, static_cast<size_t>(n));
    }
    struct stat rootOnly {};
    rootOnly.st_mode = S_IFREG | 0600;
    rootOnly.st_uid = 0;
    rootOnly.st_gid = 0;
    zuvo::core::SafeRewrite out;
    const bool ok = out.Begin(backup, &rootOnly) == 0 && out.Write(content) == 0 && out.Commit() == 0;
    explicit_bzero(content.data(), content.size());
    return ok ? std::string(backup) : std::string();
}

int KeyWrapMode(ZUVOSHAREENC *pEnc, int mode)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    char pass[64];
    ShareEncWrapPassphraseGet(pEnc->szName, pass, sizeof pass);
    std::string value;
    std::string target = pEnc->szKeyFile;
    switch (mode) {
    case ZUVO_SHARE_ENC_MODE_KEY:
        value = pEnc->szKey;
        break;
    case ZUVO_SHARE_ENC_MODE_CHECK:
        value = Md5Crypt(pEnc->szKey, pass);
        break;
    case ZUVO_SHARE_ENC_MODE_RECOVER:
        if (KeyVerifyMode(pEnc, ZUVO_SHARE_ENC_MODE_RECOVER) != 0) {
            return -1;
        }
        value = Md5Crypt(pEnc->szKey, pass);
        break;
    case ZUVO_SHARE_ENC_MODE_EXPORT:
        value = pEnc->szKey;
        ExportPassphraseGet(pass, sizeof pass);
        target = std::string(kExportKeyPrefix) + pEnc->szName;
        break;
    default:
        return -1;
    }
    if (value.empty() && mode != ZUVO_SHARE_ENC_MODE_KEY && mode != ZUVO_SHARE_ENC_MODE_EXPORT) {
        return -1;
    }
    if (KeyDirEnsure() != 0) {
        return -1;
    }
    if (mode == ZUVO_SHARE_ENC_MODE_EXPORT) {
        // Whatever lies at that name in "/tmp" is not ours to write through: a link planted there goes first.
        ::unlink(target.c_str());
    }
    std::string input = value + "\n" + pass + "\n";
    char tool[] = "/usr/zuvo/sbin/ecryptfs-wrap-passphrase";
    char *argv[] = {tool, target.data(), nullptr};
    // The tool creates the file with the umask it inherits: root-only from its first byte.
    const mode_t savedMask = ::umask(077);
    bool started = RunTool(tool, argv, input);
    ::umask(savedMask);
    explicit_bzero(input.data(), input.size());
    explicit_bzero(value.data(), value.size());
    explicit_bzero(pass, sizeof pass);
    if (!started) {
        Log(LOG_ERR, "%s:%d wrap key failed.", kSource, __LINE__);
        return -1;
    }
    // A wrapped key is for root alone, whatever mode the tool chose; a link is not followed.
    zuvo::core::UniqueFd written(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (written) {
        ::fchmod(written.get(), 0600);
    }
    if (mode == ZUVO_SHARE_ENC_MODE_EXPORT) {
        return 0;
    }
    char backup[512];
    int found = ShareEncKeyFileFind(kKeyDir, pEnc->szName, backup, sizeof backup);
    if (found == 1) {
        const std::string backupPath = std::string(kKeyDir) + "/" + backup;
        struct stat st;
        bool not64 = ::stat(backupPath.c_str(), &st) != 0 || st.st_size != 64;
        if (mode == ZUVO_SHARE_ENC_MODE_KEY || (mode == ZUVO_SHARE_ENC_MODE_RECOVER && not64)) {
            ::unlink(backupPath.c_str());
            if (!BackupWrite(pEnc).empty()) {
                Log(LOG_ERR, "%s:%d share[%s] restore key file", kSource, __LINE__, pEnc->szName);
            }
        }
    } else if (found == 0 && (mode == ZUVO_SHARE_ENC_MODE_KEY || mode == ZUVO_SHARE_ENC_MODE_CHECK)) {
        const std::string backupPath = BackupWrite(pEnc);
        if (!backupPath.empty()) {
            Log(LOG_ERR, "%s:%d first mount enc share[%s], backup key file[%s]", kSource, __LINE__, pEnc->szName,
                backupPath.c_str());
        }
    }
    return 0;
}

int KeyVerifyMode(ZUVOSHAREENC *pEnc, int mode)
{
    if (pEnc->szName[0] == '\0' || mode < ZUVO_SHARE_ENC_MODE_BY_SHARE || mode > ZUVO_SHARE_ENC_MODE_EXPORT) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    char pass[64];
    if (mode == ZUVO_SHARE_ENC_MODE_EXPORT) {
        ExportPassphraseGet(pass, sizeof pass);
    } else {
        ShareEncWrapPassphraseGet(pEnc->szName, pass, sizeof pass);
    }
    if (mode == ZUVO_SHARE_ENC_MODE_BY_SHARE) {
        ZUVOSHARE *pShare = nullptr;
        if (ZUVOShareGet(pEnc->szName, &pShare) != 0) {
            Log(LOG_ERR, "%s:%d ShareGet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName, ZUVLCErrGet());
            ZUVOShareFree(pShare);
            return -1;
        }
        mode = (pShare->flags & ZUVO_SHARE_AUTODECRYPT) != 0 ? ZUVO_SHARE_ENC_MODE_KEY : ZUVO_SHARE_ENC_MODE_CHECK;
        ZUVOShareFree(pShare);
    }
    struct stat st;
    if (::stat(pEnc->szKeyFile, &st) != 0) {
        if (mode == ZUVO_SHARE_ENC_MODE_RECOVER) {
            Log(LOG_ERR, "%s:%d %s not found", kSource, __LINE__, pEnc->szKeyFile);
            ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_NO_KEY_FILE, kSource, __LINE__);
            return -1;
        }
        if (mode == ZUVO_SHARE_ENC_MODE_KEY || mode == ZUVO_SHARE_ENC_MODE_CHECK) {
            Log(LOG_ERR, "%s:%d %s not found!", kSource, __LINE__, pEnc->szKeyFile);
            KeyWrapMode(pEnc, mode);
            ZUVLCErrSet(0);
            return 0;
        }
    }
    char tool[] = "/usr/zuvo/sbin/ecryptfs-unwrap-passphrase";
    char *argv[] = {tool, pEnc->szKeyFile, nullptr};
    char *output = nullptr;
    bool started = RunTool(tool, argv, pass, &output);
    std::string out = output != nullptr ? output : "";
    if (output != nullptr) {
        explicit_bzero(output, std::strlen(output));
        std::free(output);
    }
    if (!started) {
        Log(LOG_ERR, "%s:%d popen failed.", kSource, __LINE__);
        explicit_bzero(out.data(), out.size());
        return -1;
    }
    char value[sizeof pEnc->szKey];
    bool ok = UnwrapOutputValue(out, value, sizeof value);
    explicit_bzero(out.data(), out.size());
    if (!ok) {
        ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_KEY_MISMATCH, kSource, __LINE__);
        Log(LOG_ERR, "%s:%d output error [%s]. error=[%d/%m]", kSource, __LINE__, pEnc->szKeyFile, errno);
        return -1;
    }
    int rc = 0;
    switch (mode) {
    case ZUVO_SHARE_ENC_MODE_KEY:
    case ZUVO_SHARE_ENC_MODE_CHECK: {
        const std::string expect =
            mode == ZUVO_SHARE_ENC_MODE_KEY ? std::string(pEnc->szKey) : Md5Crypt(pEnc->szKey, pass);
        if (!expect.empty() && expect == value) {
            ZUVLCErrSet(0);
        } else {
            ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_KEY_MISMATCH, kSource, __LINE__);
            rc = -1;
        }
        break;
    }
    case ZUVO_SHARE_ENC_MODE_RECOVER:
        std::snprintf(pEnc->szKey, sizeof pEnc->szKey, "%s", value);
        break;
    case ZUVO_SHARE_ENC_MODE_EXPORT:
        std::snprintf(pEnc->szKey, sizeof pEnc->szKey, "%s", value);
        ::unlink(pEnc->szKeyFile);
        pEnc->szKeyFile[0] = '\0';
        rc = KeyVerifyMode(pEnc, ZUVO_SHARE_ENC_MODE_BY_SHARE);
        break;
    default:
        break;
    }
    explicit_bzero(value, sizeof value);
    explicit_bzero(pass, sizeof pass);
    return rc;
}

} // namespace zuvo::shares::enc

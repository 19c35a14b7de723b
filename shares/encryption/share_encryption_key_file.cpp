// Actions 3 and 4: writing a share's key file (and its one backup), checking a key against it and recovering
// the wrapped value from it. The key and the passphrases reach the tools on their standard input only.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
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
// Its path, or an empty text when it could not be written: also when the key file could not be read whole or
// was empty, since the old backup goes once a new one stands.
std::string BackupWrite(const ZUVOSHAREENC *pEnc)
{
    char backup[4096];
    std::snprintf(backup, sizeof backup, "%s/%s@%ld", kKeyDir, pEnc->szName, static_cast<long>(std::time(nullptr)));
    std::string content;
    zuvo::platform::RacePoint(zuvo::platform::kRaceEncKeyBackupRead, pEnc->szKeyFile);
    if (!ReadWhole(pEnc->szKeyFile, content) || content.empty()) {
        Log(LOG_ERR, "%s:%d Failed to read key file [%s] for its backup", kSource, __LINE__, pEnc->szKeyFile);
        return "";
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

// Runs the wrap tool on a name inside a fresh root-only folder made from szTemplate and renames its result over
// target only after a zero exit and a non-empty file: a failing tool never touches the key file it replaces,
// and no other user can reach the file while it is written. 0; -1 (logged) with target untouched.
int WrapInto(const std::string &target, std::string szTemplate, const std::string &input)
{
    if (::mkdtemp(szTemplate.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d wrap key failed.", kSource, __LINE__);
        return -1;
    }
    std::string written = szTemplate + "/key";
    char tool[] = "/usr/zuvo/sbin/ecryptfs-wrap-passphrase";
    char *argv[] = {tool, written.data(), nullptr};
    // The tool creates the file with the umask it inherits: root-only from its first byte.
    const mode_t savedMask = ::umask(077);
    const int status = RunTool(tool, argv, input);
    ::umask(savedMask);
    bool ok = false;
    {
        zuvo::core::UniqueFd fd(::open(written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat st {};
        ok = status == 0 && fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
             ::fchmod(fd.get(), 0600) == 0;
    }
    if (!ok) {
        Log(LOG_ERR, "%s:%d wrap key failed.", kSource, __LINE__);
    } else if (::rename(written.c_str(), target.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Rename [%s] to [%s] failed, errno=%d/%m", kSource, __LINE__, written.c_str(),
            target.c_str(), errno);
        ok = false;
    }
    ::unlink(written.c_str());
    ::rmdir(szTemplate.c_str());
    if (!ok) {
        ZUVLCErrSetEx(ZUVLC_ERR_CHILD, kSource, __LINE__);
        return -1;
    }
    return 0;
}

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The passphrase a key file of this mode is wrapped with: the export's, or the share's own.
bool PassphraseOfMode(const ZUVOSHAREENC *pEnc, int mode, char *szBuf, size_t cbBuf)
{
    return mode == ZUVO_SHARE_ENC_MODE_EXPORT ? ExportPassphraseGet(szBuf, cbBuf)
                                              : ShareEncWrapPassphraseGet(pEnc->szName, szBuf, cbBuf);
}

int KeyWrapMode(ZUVOSHAREENC *pEnc, int mode)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    char pass[64];
    if (!PassphraseOfMode(pEnc, mode, pass, sizeof pass)) {
        return -1;
    }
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
    std::string input = value + "\n" + pass + "\n";
    // The export is written in a private folder of "/tmp" itself, so that the final rename stays on one file
    // system and replaces (never follows) whatever another user planted at the export name. A key file is
    // written beside itself, under a name without '@' that no backup lookup takes.
    const std::string templ = mode == ZUVO_SHARE_ENC_MODE_EXPORT ? std::string(kExportKeyPrefix) + "XXXXXX"
                                                                 : FolderOf(target) + "/.wrap_XXXXXX";
    const int wrapped = WrapInto(target, templ, input);
    explicit_bzero(input.data(), input.size());
    explicit_bzero(value.data(), value.size());
    explicit_bzero(pass, sizeof pass);
    if (wrapped != 0 || mode == ZUVO_SHARE_ENC_MODE_EXPORT) {
        return wrapped;
    }
    std::vector<std::string> backups;
    if (ShareEncKeyBackups(kKeyDir, pEnc->szName, backups) != 0) {
        return 0;
    }
    if (!backups.empty()) {
        // A key file reduced to its check value has its one backup hold that value too: a backup of another
        // size, or a second one (left by a write killed before it removed the backup it replaced), may still
        // hold the key itself.
        struct stat st;
        const std::string first = std::string(kKeyDir) + "/" + backups.front();
        const bool renew = mode == ZUVO_SHARE_ENC_MODE_KEY ||
                           (mode == ZUVO_SHARE_ENC_MODE_RECOVER &&
                            (backups.size() > 1 || ::stat(first.c_str(), &st) != 0 || st.st_size != 64));
        if (renew) {
            // The old backup may be the only copy of an auto-mounted share's key: it goes only once the new
            // one is written.
            const std::string written = BackupWrite(pEnc);
            if (!written.empty()) {
                for (const std::string &backup : backups) {
                    const std::string backupPath = std::string(kKeyDir) + "/" + backup;
                    if (backupPath != written && !FileRemoved(backupPath.c_str())) {
                        Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%d/%m", kSource, __LINE__,
                            backupPath.c_str(), errno);
                    }
                }
                Log(LOG_ERR, "%s:%d share[%s] restore key file", kSource, __LINE__, pEnc->szName);
            }
        }
    } else if (mode == ZUVO_SHARE_ENC_MODE_KEY || mode == ZUVO_SHARE_ENC_MODE_CHECK) {
        const std::string backupPath = BackupWrite(pEnc);
        if (!backupPath.empty()) {
            Log(LOG_ERR, "%s:%d first mount enc share[%s], backup key file[%s]", kSource, __LINE__, pEnc->szName,
                backupPath.c_str());
        }
    }
    return 0;
}

// 1 when the share's lower folder is missing or empty, 0 when it holds anything, -1 when it cannot be told.
// The folder is the request's, else that of its record, else that of the share read by name.
int LowerFolderFresh(const ZUVOSHAREENC *pEnc)
{
    auto probe = std::make_unique<ZUVOSHAREENC>();
    std::memcpy(probe->szEncPath, pEnc->szEncPath, sizeof probe->szEncPath);
    probe->pShare = pEnc->pShare;
    ZUVOSHARE *pOwn = nullptr;
    if (probe->szEncPath[0] == '\0' && probe->pShare == nullptr) {
        if (ZUVOShareGet(pEnc->szName, &pOwn) != 0) {
            Log(LOG_ERR, "%s:%d ShareGet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName, ZUVLCErrGet());
            ZUVOShareFree(pOwn);
            return -1;
        }
        probe->pShare = pOwn;
    }
    const bool found = probe->szEncPath[0] != '\0' || ZUVOShareEncryptionPathGet(probe.get()) == 0;
    ZUVOShareFree(pOwn);
    if (!found) {
        Log(LOG_ERR, "%s:%d get EncPath failed.", kSource, __LINE__);
        return -1;
    }
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(probe->szEncPath), ::closedir);
    if (!dir) {
        return errno == ENOENT ? 1 : 0;
    }
    while (const struct dirent *ent = ::readdir(dir.get())) {
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0) {
            return 0;
        }
    }
    return 1;
}

int KeyVerifyMode(ZUVOSHAREENC *pEnc, int mode)
{
    if (pEnc->szName[0] == '\0' || mode < ZUVO_SHARE_ENC_MODE_BY_SHARE || mode > ZUVO_SHARE_ENC_MODE_EXPORT) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    char pass[64];
    if (!PassphraseOfMode(pEnc, mode, pass, sizeof pass)) {
        return -1;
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
            // Any key would do for a share that holds nothing yet; data already encrypted under another key
            // would be locked away for good by a key file of the wrong key.
            const int fresh = LowerFolderFresh(pEnc);
            if (fresh <= 0) {
                if (fresh == 0) {
                    ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_NO_KEY_FILE, kSource, __LINE__);
                }
                return -1;
            }
            if (KeyWrapMode(pEnc, mode) != 0) {
                return -1;
            }
            ZUVLCErrSet(0);
            return 0;
        }
    }
    char tool[] = "/usr/zuvo/sbin/ecryptfs-unwrap-passphrase";
    char *argv[] = {tool, pEnc->szKeyFile, nullptr};
    char *output = nullptr;
    bool started = RunTool(tool, argv, pass, &output) >= 0;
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

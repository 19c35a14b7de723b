// The actions on an encrypted share: lock, mount, writing, checking and exporting its key file, moving the key
// file to a new share name and taking the encryption away. The key never reaches a command line or a log line:
// the tools get it and the wrapping passphrases on their standard input.
#include <cerrno>
#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/log.h"
#include "zuvocore/plugin.h"
#include "zuvocore/proc.h"
#include "zuvocore/unicode.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_set.h"
#include "zuvostorage/volume.h"

namespace {

using zuvo::platform::Log;
namespace enc = zuvo::shares::enc;

constexpr const char kSaltSettingsFile[] = "/etc.defaults/zuvoinfo.conf";
constexpr const char kSaltSettingKey[] = "share_enc_salt";
// The salt every appliance shipped with; a setting, so that an appliance may be given its own.
constexpr const char kDefaultSalt[] = "Kp4Wx7Rm";
constexpr uint32_t kEventServiceLinkInvalid = 0x11100A04;
constexpr int kErrUnknownAction = 0x8000;

int ActionRun(int action, ZUVOSHAREENC *pEnc);
int KeyVerifyMode(ZUVOSHAREENC *pEnc, int mode);
int KeyWrapMode(ZUVOSHAREENC *pEnc, int mode);

// A name that would leave the key folder or "/tmp" when put into a path.
bool NameUsable(const char *szName)
{
    return szName[0] != '\0' && std::strchr(szName, '/') == nullptr && std::strcmp(szName, ".") != 0 &&
           std::strcmp(szName, "..") != 0;
}

void SaltGet(char *szSalt, size_t cbSalt)
{
    std::snprintf(szSalt, cbSalt, "%s", kDefaultSalt);
    struct stat st;
    if (::stat(kSaltSettingsFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    int saved = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    int savedLine = ZUVLCErrGetLine();
    char value[64] = {};
    if (ZUVLCFileGetKeyValue(kSaltSettingsFile, kSaltSettingKey, value, sizeof value, 0) > 1) {
        std::snprintf(szSalt, cbSalt, "%s", value);
    }
    ZUVLCErrSetEx(saved, savedFile, savedLine);
    explicit_bzero(value, sizeof value);
}

// MD5-crypt of text with the setting ("$1$<salt>" or a whole earlier result); an empty text on failure.
std::string Md5Crypt(const char *szText, const char *szSetting)
{
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char *out = crypt_r(szText, szSetting, &data);
    std::string result = (out != nullptr && std::strncmp(out, "$1$", 3) == 0) ? out : "";
    explicit_bzero(&data, sizeof data);
    return result;
}

void ShareEncWrapPassphraseGet(const char *szName, char *szBuf, size_t cbBuf)
{
    char salt[64];
    SaltGet(salt, sizeof salt);
    const std::string setting = std::string("$1$") + salt;
    const std::string pass = Md5Crypt(szName, setting.c_str());
    std::snprintf(szBuf, cbBuf, "%s", pass.c_str());
}

void ExportPassphraseGet(char *szBuf, size_t cbBuf)
{
    char salt[64];
    SaltGet(salt, sizeof salt);
    std::snprintf(szBuf, cbBuf, "$1$%s", salt);
}

std::string KeyFileOf(const char *szName)
{
    return std::string(enc::kKeyDir) + "/" + szName;
}

void KeyFileFill(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szKeyFile[0] == '\0') {
        std::snprintf(pEnc->szKeyFile, sizeof pEnc->szKeyFile, "%s/%s", enc::kKeyDir, pEnc->szName);
    }
}

// Runs a tool with text on its standard input (and its output collected when asked); false when it could not
// be started. Its exit status is not looked at: the tools are judged by whether they run.
bool RunTool(const char *szPath, char *const argv[], const std::string &input, char **pszOutput = nullptr)
{
    ZUVLPROCOPT opt{};
    opt.szInput = input.c_str();
    opt.pszOutput = pszOutput;
    return ZUVLCProcExecArgvEx(szPath, argv, &opt) >= 0;
}

int RunPlain(const char *szPath, char *const argv[])
{
    return ZUVLCProcExecArgvEx(szPath, argv, nullptr);
}

// Makes a folder that is missing (a file in its way removed first); -1 for a folder state that cannot be had.
int FolderEnsure(const char *szPath, mode_t mode, bool *pMade)
{
    *pMade = false;
    int state = ZUVOShareCheckFolderState(szPath);
    if (state < 0) {
        return -1;
    }
    if (state == 1) {
        return 0;
    }
    char rm[] = "/bin/rm";
    char f[] = "-f";
    char *argv[] = {rm, f, const_cast<char *>(szPath), nullptr};
    RunPlain("/bin/rm", argv);
    if (::mkdir(szPath, mode) != 0) {
        return -1;
    }
    *pMade = true;
    return 0;
}

// The record of the request, or the share read by name into *ppOwn.
int RecordGet(ZUVOSHAREENC *pEnc, ZUVOSHARE **ppOwn)
{
    if (pEnc->pShare != nullptr) {
        return 0;
    }
    if (ZUVOShareGet(pEnc->szName, ppOwn) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOShareGet(%s) failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__, pEnc->szName,
            ZUVLCErrGet());
        ZUVOShareFree(*ppOwn);
        *ppOwn = nullptr;
        return -1;
    }
    pEnc->pShare = *ppOwn;
    return 0;
}

// Stores and frees a record read by name; a caller's record is only changed in memory.
int RecordPut(ZUVOSHAREENC *pEnc, ZUVOSHARE *pOwn)
{
    if (pOwn == nullptr) {
        return 0;
    }
    int rc = 0;
    if (ZUVOShareSet(pEnc->szName, pOwn, nullptr) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOShareSet(%s) failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__, pEnc->szName,
            ZUVLCErrGet());
        rc = -1;
    }
    ZUVOShareFree(pOwn);
    pEnc->pShare = nullptr;
    return rc;
}

const char *SharePathOf(const ZUVOSHARE *pShare)
{
    return pShare != nullptr && pShare->szPath != nullptr ? pShare->szPath : "";
}

int ShareEncMountPointClean(const char *szFolder, const char *szName)
{
    if (szFolder == nullptr || szName == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameter!", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (::rmdir(szFolder) == 0 || errno == ENOENT) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d failed to clean target path %s [%m]", __FILE_NAME__, __LINE__, szFolder);
    VOLUME_PATH_INFO info{};
    if (ZUVOVolumeRootPathParse(szFolder, &info) != 0) {
        Log(LOG_ERR, "%s:%d failed to get volId from %s", __FILE_NAME__, __LINE__, szFolder);
        return -1;
    }
    // The unique name is taken by an empty folder made for it, which the rename then replaces, so that no
    // other process can put anything at that name in between.
    std::string target = std::string(info.szRootPath) + "/" + szName + "_XXXXXX";
    if (::mkdtemp(target.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d failed to move duplicated share[%s] to new name[%s]", __FILE_NAME__, __LINE__, szFolder,
            target.c_str());
        return -1;
    }
    Log(LOG_ERR, "%s:%d rename %s to %s", __FILE_NAME__, __LINE__, szFolder, target.c_str());
    if (::rename(szFolder, target.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d failed to move duplicated share[%s] to new name[%s]", __FILE_NAME__, __LINE__, szFolder,
            target.c_str());
        ::rmdir(target.c_str());
        return -1;
    }
    ZUVOLogSet1(1, 3, kEventServiceLinkInvalid, szName, nullptr, nullptr, nullptr);
    char tool[] = "/usr/zuvo/bin/zuvokxonotify";
    char admins[] = "@administrators";
    char title[] = "syschecker:title";
    char text[] = "syschecker:service_link_invalid";
    char *argv[] = {tool, admins, title, text, const_cast<char *>(szName), nullptr};
    RunPlain(tool, argv);
    return 0;
}

int ShareEncKeyFileFind(const char *szFolder, const char *szName, char *szBuf, size_t cbBuf)
{
    if (szFolder == nullptr || szName == nullptr || szBuf == nullptr || cbBuf == 0) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    DIR *dir = ::opendir(szFolder);
    if (dir == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_OPEN, __FILE_NAME__, __LINE__);
        Log(LOG_ERR, "%s:%d can't open dir [%s][0x%04X %s:%d]", __FILE_NAME__, __LINE__, szFolder, ZUVLCErrGet(),
            ZUVLCErrGetFile(), ZUVLCErrGetLine());
        return -1;
    }
    int found = 0;
    while (const struct dirent *ent = ::readdir(dir)) {
        if (std::strchr(ent->d_name, '@') == nullptr) {
            continue;
        }
        char before[257] = {};
        char after[256] = {};
        if (std::sscanf(ent->d_name, "%256[^@]@%255s", before, after) < 1) {
            continue;
        }
        if (ZUVLCUnicodeUTF8StrCaseCmp(before, szName) == 0 && std::strlen(ent->d_name) < cbBuf) {
            std::snprintf(szBuf, cbBuf, "%s", ent->d_name);
            found = 1;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int ShareEncPluginArgsSet(int phase, ZUVO_SHARE_ENC_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr || pCtx->plugin.initialised != 1) {
        return -1;
    }
    if (pCtx->pEnc == nullptr || pCtx->pEnc->szName[0] == '\0' || pCtx->szSharePath[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *szAction = pCtx->action == ZUVO_SHARE_ENC_LOCK    ? "encrypt"
                           : pCtx->action == ZUVO_SHARE_ENC_MOUNT ? "decrypt"
                                                                  : nullptr;
    if (szAction == nullptr) {
        return -1;
    }
    if (ZUVOPluginSetArg(&pCtx->plugin, "SHARE_NAME", pCtx->pEnc->szName) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "SHARE_PATH", pCtx->szSharePath) != 0 ||
        ZUVOPluginSetArg(&pCtx->plugin, "ENC_ACTION", szAction) != 0 ||
        ZUVOPluginSetArgInt(&pCtx->plugin, "RESULT", pCtx->result) != 0) {
        return -1;
    }
    return ZUVOPluginAction(phase, &pCtx->plugin);
}

int ShareEncLock(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVOSHARE *pOwn = nullptr;
    if (RecordGet(pEnc, &pOwn) != 0) {
        return -1;
    }
    ZUVOSHARE *pShare = pEnc->pShare;
    if ((pShare->flags & ZUVO_SHARE_ENC_MASK) != ZUVO_SHARE_ENC_MOUNTED) {
        Log(LOG_INFO, "%s:%d [%s] is not a decrypted share.", __FILE_NAME__, __LINE__, pEnc->szName);
        ZUVOShareFree(pOwn);
        if (pOwn != nullptr) {
            pEnc->pShare = nullptr;
        }
        return 0;
    }
    const char *szPath = SharePathOf(pShare);
    char umount[] = "/bin/umount";
    char fk[] = "-fk";
    char *umountArgv[] = {umount, fk, const_cast<char *>(szPath), nullptr};
    if (RunPlain(umount, umountArgv) < 0) {
        Log(LOG_ERR, "%s:%d umount(%s) failed. errno=%d/%m", __FILE_NAME__, __LINE__, szPath, errno);
    }
    char keyctl[] = "/usr/zuvo/sbin/keyctl";
    char clear[] = "clear";
    char user[] = "@u";
    char *keyctlArgv[] = {keyctl, clear, user, nullptr};
    if (RunPlain(keyctl, keyctlArgv) < 0) {
        Log(LOG_ERR, "%s:%d encrypt(%s) failed. errno=%d/%m", __FILE_NAME__, __LINE__, szPath, errno);
    }
    ShareEncMountPointClean(szPath, pEnc->szName);
    pShare->flags = (pShare->flags & ~static_cast<uint32_t>(ZUVO_SHARE_ENC_MASK)) | ZUVO_SHARE_ENC_LOCKED;
    return RecordPut(pEnc, pOwn);
}

int ShareEncMount(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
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
        Log(LOG_INFO, "%s:%d [%s] is not an encrypted share.", __FILE_NAME__, __LINE__, pEnc->szName);
        fail();
        return 0;
    }
    if (KeyVerifyMode(pEnc, pEnc->mode) != 0) {
        Log(LOG_DEBUG, "%s:%d KeyVerify failed.", __FILE_NAME__, __LINE__);
        return fail();
    }
    pShare = pEnc->pShare;
    if (ZUVOShareEncryptionPathGet(pEnc) != 0) {
        Log(LOG_ERR, "%s:%d get EncPath failed.", __FILE_NAME__, __LINE__);
        return fail();
    }
    const char *szPath = SharePathOf(pShare);
    for (const char *szFolder : {static_cast<const char *>(pEnc->szEncPath), szPath}) {
        bool made = false;
        if (FolderEnsure(szFolder, 0700, &made) != 0) {
            Log(LOG_ERR, "%s:%d Failed to mkdir(%s)", __FILE_NAME__, __LINE__, szFolder);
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
    bool started = RunTool(tool, argv, input);
    explicit_bzero(input.data(), input.size());
    if (!started) {
        Log(LOG_ERR, "%s:%d decrypt(%s) failed.", __FILE_NAME__, __LINE__, szPath);
        return fail();
    }
    pShare->flags = (pShare->flags & ~static_cast<uint32_t>(ZUVO_SHARE_ENC_MASK)) | ZUVO_SHARE_ENC_MOUNTED;
    return RecordPut(pEnc, pOwn);
}

int KeyDirEnsure()
{
    bool made = false;
    if (FolderEnsure(enc::kKeyDir, 0700, &made) != 0) {
        Log(LOG_ERR, "%s:%d Failed to create encrypt key dir.", __FILE_NAME__, __LINE__);
        return -1;
    }
    ::chmod(enc::kKeyDir, 0700);
    return 0;
}

// The backup copy "<key folder>/<name>@<seconds>" of the key file, written root-only through the safe rewrite.
// Its path, or an empty text when it could not be written.
std::string BackupWrite(const ZUVOSHAREENC *pEnc)
{
    char backup[4096];
    std::snprintf(backup, sizeof backup, "%s/%s@%ld", enc::kKeyDir, pEnc->szName, static_cast<long>(std::time(nullptr)));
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
    struct stat rootOnly{};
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
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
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
        target = std::string(enc::kExportKeyPrefix) + pEnc->szName;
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
        Log(LOG_ERR, "%s:%d wrap key failed.", __FILE_NAME__, __LINE__);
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
    int found = ShareEncKeyFileFind(enc::kKeyDir, pEnc->szName, backup, sizeof backup);
    if (found == 1) {
        const std::string backupPath = std::string(enc::kKeyDir) + "/" + backup;
        struct stat st;
        bool not64 = ::stat(backupPath.c_str(), &st) != 0 || st.st_size != 64;
        if (mode == ZUVO_SHARE_ENC_MODE_KEY || (mode == ZUVO_SHARE_ENC_MODE_RECOVER && not64)) {
            ::unlink(backupPath.c_str());
            if (!BackupWrite(pEnc).empty()) {
                Log(LOG_ERR, "%s:%d share[%s] restore key file", __FILE_NAME__, __LINE__, pEnc->szName);
            }
        }
    } else if (found == 0 && (mode == ZUVO_SHARE_ENC_MODE_KEY || mode == ZUVO_SHARE_ENC_MODE_CHECK)) {
        const std::string backupPath = BackupWrite(pEnc);
        if (!backupPath.empty()) {
            Log(LOG_ERR, "%s:%d first mount enc share[%s], backup key file[%s]", __FILE_NAME__, __LINE__, pEnc->szName,
                backupPath.c_str());
        }
    }
    return 0;
}

int KeyVerifyMode(ZUVOSHAREENC *pEnc, int mode)
{
    if (pEnc->szName[0] == '\0' || mode < ZUVO_SHARE_ENC_MODE_BY_SHARE || mode > ZUVO_SHARE_ENC_MODE_EXPORT) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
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
            Log(LOG_ERR, "%s:%d ShareGet(%s) failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__, pEnc->szName,
                ZUVLCErrGet());
            ZUVOShareFree(pShare);
            return -1;
        }
        mode = (pShare->flags & ZUVO_SHARE_AUTODECRYPT) != 0 ? ZUVO_SHARE_ENC_MODE_KEY : ZUVO_SHARE_ENC_MODE_CHECK;
        ZUVOShareFree(pShare);
    }
    struct stat st;
    if (::stat(pEnc->szKeyFile, &st) != 0) {
        if (mode == ZUVO_SHARE_ENC_MODE_RECOVER) {
            Log(LOG_ERR, "%s:%d %s not found", __FILE_NAME__, __LINE__, pEnc->szKeyFile);
            ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_NO_KEY_FILE, __FILE_NAME__, __LINE__);
            return -1;
        }
        if (mode == ZUVO_SHARE_ENC_MODE_KEY || mode == ZUVO_SHARE_ENC_MODE_CHECK) {
            Log(LOG_ERR, "%s:%d %s not found!", __FILE_NAME__, __LINE__, pEnc->szKeyFile);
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
        Log(LOG_ERR, "%s:%d popen failed.", __FILE_NAME__, __LINE__);
        explicit_bzero(out.data(), out.size());
        return -1;
    }
    char value[sizeof pEnc->szKey];
    bool ok = enc::UnwrapOutputValue(out, value, sizeof value);
    explicit_bzero(out.data(), out.size());
    if (!ok) {
        ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_KEY_MISMATCH, __FILE_NAME__, __LINE__);
        Log(LOG_ERR, "%s:%d output error [%s]. error=[%d/%m]", __FILE_NAME__, __LINE__, pEnc->szKeyFile, errno);
        return -1;
    }
    int rc = 0;
    switch (mode) {
    case ZUVO_SHARE_ENC_MODE_KEY:
    case ZUVO_SHARE_ENC_MODE_CHECK: {
        const std::string expect = mode == ZUVO_SHARE_ENC_MODE_KEY ? std::string(pEnc->szKey) : Md5Crypt(pEnc->szKey, pass);
        if (!expect.empty() && expect == value) {
            ZUVLCErrSet(0);
        } else {
            ZUVLCErrSetEx(ZUVO_ERR_SHARE_ENC_KEY_MISMATCH, __FILE_NAME__, __LINE__);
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

int ShareEncKeyExport(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    const std::string path = std::string(enc::kExportKeyPrefix) + pEnc->szName;
    // "/tmp" is open to everyone: only a plain file of our own is sent, never what a link planted at that
    // name points to (another share's key file, a root-only file).
    zuvo::core::UniqueFile in;
    zuvo::core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        in.reset(::fdopen(fd.get(), "rb"));
        if (in) {
            fd.release();
        }
    }
    if (!in) {
        ZUVLCErrSetEx(ZUVLC_ERR_NO_SUCH_FILE, __FILE_NAME__, __LINE__);
        Log(LOG_DEBUG, "%s:%d %s open failed.", __FILE_NAME__, __LINE__, path.c_str());
        ::unlink(path.c_str());
        return -1;
    }
    int rc = 0;
    std::fprintf(stdout, "Content-Type:application/octet-stream\n");
    std::fprintf(stdout, "Content-Disposition:inline; filename=\"%s.key\"\n\n", pEnc->szName);
    char buf[64];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
        if (std::fwrite(buf, 1, n, stdout) != n) {
            Log(LOG_ERR, "%s:%d after write", __FILE_NAME__, __LINE__);
            rc = -1;
            break;
        }
    }
    std::fflush(stdout);
    ::unlink(path.c_str());
    return rc;
}

int ShareEncKeyRewrap(ZUVOSHAREENC *pEnc)
{
    if (pEnc->pShare == nullptr || pEnc->szName[0] == '\0' || pEnc->pShare->szName == nullptr ||
        pEnc->pShare->szName[0] == '\0' || !NameUsable(pEnc->pShare->szName)) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *szOld = pEnc->pShare->szName;
    if (std::strcmp(szOld, pEnc->szName) == 0) {
        return 0;
    }
    std::snprintf(pEnc->szKeyFile, sizeof pEnc->szKeyFile, "%s", KeyFileOf(szOld).c_str());
    char oldPass[64];
    char newPass[64];
    ShareEncWrapPassphraseGet(szOld, oldPass, sizeof oldPass);
    ShareEncWrapPassphraseGet(pEnc->szName, newPass, sizeof newPass);
    std::string input = std::string(oldPass) + "\n" + newPass + "\n";
    char tool[] = "/usr/zuvo/sbin/ecryptfs-rewrap-passphrase";
    char *argv[] = {tool, pEnc->szKeyFile, nullptr};
    bool started = RunTool(tool, argv, input);
    explicit_bzero(input.data(), input.size());
    explicit_bzero(oldPass, sizeof oldPass);
    explicit_bzero(newPass, sizeof newPass);
    if (!started) {
        Log(LOG_ERR, "%s:%d rewrap key failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    const std::string newFile = KeyFileOf(pEnc->szName);
    if (::rename(pEnc->szKeyFile, newFile.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d Rename [%s] to [%s] failed, errno=%d/%m", __FILE_NAME__, __LINE__, pEnc->szKeyFile,
            newFile.c_str(), errno);
        return -1;
    }
    return 0;
}

// Takes the encryption away: the key files go and the lower folder takes the share folder's place. With
// bDropData the share folder is removed with its content instead of being emptied as a mount point.
int EncryptionRemove(ZUVOSHAREENC *pEnc, bool bDropData)
{
    if (pEnc->pShare == nullptr || pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    ZUVOShareEncryptionPathGet(pEnc);
    ShareEncLock(pEnc);
    const char *szPath = SharePathOf(pEnc->pShare);
    char backup[512];
    if (ShareEncKeyFileFind(enc::kKeyDir, pEnc->szName, backup, sizeof backup) == 1) {
        ::unlink((std::string(enc::kKeyDir) + "/" + backup).c_str());
    }
    if (bDropData) {
        char rm[] = "/bin/rm";
        char rf[] = "-rf";
        char *argv[] = {rm, rf, const_cast<char *>(szPath), nullptr};
        if (RunPlain(rm, argv) != 0) {
            Log(LOG_ERR, "%s:%d failed to remove dir", __FILE_NAME__, __LINE__);
        }
    } else if (ShareEncMountPointClean(szPath, pEnc->szName) != 0) {
        Log(LOG_ERR, "%s:%d remove %s of share %s failed", __FILE_NAME__, __LINE__, szPath, pEnc->szName);
        return -1;
    }
    ::unlink(pEnc->szKeyFile);
    if (::rename(pEnc->szEncPath, szPath) != 0) {
        int savedErrno = errno;
        ZUVLCErrSetEx(ZUVLC_ERR_RENAME, __FILE_NAME__, __LINE__);
        errno = savedErrno;
        Log(LOG_ERR, "%s:%d failed to rename %s - %s [%m][0x%04X %s:%d]", __FILE_NAME__, __LINE__, pEnc->szEncPath,
            szPath, ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine());
    }
    return 0;
}

int ActionRun(int action, ZUVOSHAREENC *pEnc)
{
    // Every action but the lower-folder one puts the name into a path of the key folder or of "/tmp".
    if (action != ZUVO_SHARE_ENC_PATH_GET && action >= ZUVO_SHARE_ENC_LOCK && action <= ZUVO_SHARE_ENC_DATA_REMOVE &&
        pEnc->szName[0] != '\0' && !NameUsable(pEnc->szName)) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    switch (action) {
    case ZUVO_SHARE_ENC_LOCK:
        return ShareEncLock(pEnc);
    case ZUVO_SHARE_ENC_MOUNT:
        return ShareEncMount(pEnc);
    case ZUVO_SHARE_ENC_KEY_WRAP:
        return KeyWrapMode(pEnc, pEnc->mode);
    case ZUVO_SHARE_ENC_KEY_VERIFY:
        return KeyVerifyMode(pEnc, pEnc->mode);
    case ZUVO_SHARE_ENC_KEY_EXPORT:
        return ShareEncKeyExport(pEnc);
    case ZUVO_SHARE_ENC_PATH_GET:
        return ZUVOShareEncryptionPathGet(pEnc);
    case ZUVO_SHARE_ENC_KEY_REWRAP:
        return ShareEncKeyRewrap(pEnc);
    case ZUVO_SHARE_ENC_KEY_REMOVE:
        return EncryptionRemove(pEnc, false);
    case ZUVO_SHARE_ENC_DATA_REMOVE:
        return EncryptionRemove(pEnc, true);
    default:
        Log(LOG_ERR, "%s:%d Unknown action: %d", __FILE_NAME__, __LINE__, action);
        ZUVLCErrSetEx(kErrUnknownAction, __FILE_NAME__, __LINE__);
        return -1;
    }
}

} // namespace

int ZUVOShareEncryptionAction(int action, ZUVOSHAREENC *pEnc)
{
    ZUVLCErrSet(0);
    if (pEnc == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    if (action != ZUVO_SHARE_ENC_LOCK && action != ZUVO_SHARE_ENC_MOUNT) {
        return ActionRun(action, pEnc);
    }
    zuvo::core::UniqueMalloc<ZUVO_SHARE_ENC_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SHARE_ENC_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SHARE_ENC_PLUGIN_CTX))));
    if (!ctx) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, __FILE_NAME__, __LINE__);
        return -1;
    }
    ctx->action = action;
    ctx->pEnc = pEnc;
    if (pEnc->pShare != nullptr && pEnc->pShare->szPath != nullptr && pEnc->pShare->szPath[0] != '\0') {
        std::snprintf(ctx->szSharePath, sizeof ctx->szSharePath, "%s", pEnc->pShare->szPath);
    } else {
        ZUVOSHARE *pShare = nullptr;
        if (ZUVOShareGet(pEnc->szName, &pShare) != 0) {
            Log(LOG_ERR, "%s:%d ZUVOShareGet(%s) failed, zuvoerr=0x%04X", __FILE_NAME__, __LINE__, pEnc->szName,
                ZUVLCErrGet());
            ZUVOShareFree(pShare);
            return -1;
        }
        std::snprintf(ctx->szSharePath, sizeof ctx->szSharePath, "%s", SharePathOf(pShare));
        ZUVOShareFree(pShare);
    }
    if (ZUVOPluginInit("share", "share_encryption_action", &ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin init[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLCErrGet(),
            ZUVLCErrGetFile(), ZUVLCErrGetLine());
        return -1;
    }
    if (ShareEncPluginArgsSet(ZUVO_PLUGIN_PHASE_PRE, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (PRE)", __FILE_NAME__, __LINE__);
    }
    int rc = ActionRun(action, pEnc);
    const int savedCode = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    const int savedLine = ZUVLCErrGetLine();
    ctx->result = rc;
    if (ShareEncPluginArgsSet(ZUVO_PLUGIN_PHASE_POST, ctx.get()) != 0) {
        Log(LOG_ERR, "%s:%d Fail to execute share plugin (POST)", __FILE_NAME__, __LINE__);
    }
    if (ZUVOPluginExit(&ctx->plugin) != 0) {
        Log(LOG_ERR, "%s:%d Fail to do plugin exit[0x%04X %s:%d]", __FILE_NAME__, __LINE__, ZUVLCErrGet(),
            ZUVLCErrGetFile(), ZUVLCErrGetLine());
    }
    ZUVLCErrSetEx(savedCode, savedFile, savedLine);
    return rc;
}

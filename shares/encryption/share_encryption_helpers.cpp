// The helpers the encryption actions share: the salt and the wrapping passphrases, the key-file names, the
// tools, the share record and the cleaning of a mount point.
#include <cerrno>
#include <crypt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/mount.h"
#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "shares/set/share_set_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/log.h"
#include "zuvocore/proc.h"
#include "zuvocore/unicode.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/volume.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

namespace {

// Turns share names and a configurable salt into wrapping passphrases, runs the external tools and
// keeps share records, key files and mount points in step for the encryption actions. The salt
// feeds both passphrases: one is crypted from the share name, the other is the bare crypt setting.
// RecordGet and RecordPut form a pair around an action, and a non-null own pointer marks a record
// that the action must release. Key material is read whole into memory, and the buffers used for
// it are wiped before they go. Functions returning int use 0 for success and, where they add
// meanings, say so through their result.
constexpr const char kSaltSettingsFile[] = "/etc.defaults/zuvoinfo.conf";
constexpr const char kSaltSettingKey[] = "share_enc_salt";
// The salt every appliance shipped with; a setting, so that an appliance may be given its own.
constexpr const char kDefaultSalt[] = "Kp4Wx7Rm";
// "$1$", the salt and the NUL fit the 64-byte passphrase buffers.
constexpr size_t kMaxSaltChars = 60;
constexpr uint32_t kEventServiceLinkInvalid = 0x11100A04;

// The salt setting into szSalt. false (logged, 0x0100) for a setting too long for the passphrases built from
// it: a cut salt would wrap the keys with another passphrase than the one the setting names.
bool SaltGet(char *szSalt, size_t cbSalt)
{
    // The default goes in first, so a missing settings file, a failed lookup or an empty value
    // leaves it standing and still counts as success.
    std::snprintf(szSalt, cbSalt, "%s", kDefaultSalt);
    struct stat st;
    if (::stat(kSaltSettingsFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        return true;
    }
    // The lookup may set an error merely because the key is absent. The caller's error state is
    // put back afterwards, so that falling back to the default leaves no trace.
    int saved = ZUVLCErrGet();
    const char *savedFile = ZUVLCErrGetFile();
    int savedLine = ZUVLCErrGetLine();
    char value[256] = {};
    const int rc = ZUVLCFileGetKeyValue(kSaltSettingsFile, kSaltSettingKey, value, sizeof value, 0);
    // Two ways of being too long: the lookup itself reports that 256 bytes were not enough, or the
    // value fitted there but exceeds the limit, as one of 61 characters does.
    const bool tooLong =
        (rc < 0 && ZUVLCErrGet() == ZUVLC_ERR_BUFFER_TOO_SMALL) || (rc > 1 && std::strlen(value) > kMaxSaltChars);
    if (rc > 1 && !tooLong) {
        std::snprintf(szSalt, cbSalt, "%s", value);
    }
    ZUVLCErrSetEx(saved, savedFile, savedLine);
    explicit_bzero(value, sizeof value);
    if (tooLong) {
        Log(LOG_ERR, "%s:%d %s in %s is longer than %zu characters", kSource, __LINE__, kSaltSettingKey,
            kSaltSettingsFile, kMaxSaltChars);
        ZUVLCErrSetEx(ZUVLC_ERR_BUFFER_TOO_SMALL, kSource, __LINE__);
        return false;
    }
    return true;
}

} // namespace

bool NameUsable(const char *szName)
{
    return BlZUVLIsShareName(szName) == 1;
}

// Crypts szText under szSetting, or gives an empty text on failure. Callers test for that empty
// text: KeyWrapMode refuses to wrap it as a check value, and KeyVerifyMode never lets it match.
std::string Md5Crypt(const char *szText, const char *szSetting)
{
    struct crypt_data data;
    // crypt_r needs its state cleared before the first use.
    std::memset(&data, 0, sizeof data);
    const char *out = crypt_r(szText, szSetting, &data);
    // A failed crypt may return a short failure token instead of null, so the "$1$" prefix is what
    // proves a real MD5 result.
    std::string result = (out != nullptr && std::strncmp(out, "$1$", 3) == 0) ? out : "";
    explicit_bzero(&data, sizeof data);
    return result;
}

// The share name is the text and the salt the setting, so the passphrase can be rebuilt at any
// time without being stored. Another name or another salt gives another passphrase, and key files
// wrapped under the old one no longer open with it.
bool ShareEncWrapPassphraseGet(const char *szName, char *szBuf, size_t cbBuf)
{
    char salt[kMaxSaltChars + 1];
    if (!SaltGet(salt, sizeof salt)) {
        return false;
    }
    const std::string setting = std::string("$1$") + salt;
    const std::string pass = Md5Crypt(szName, setting.c_str());
    // snprintf returns the uncut length, so a result equal to the buffer size already means a cut:
    // 63 characters fit in 64 bytes, 64 do not.
    return std::snprintf(szBuf, cbBuf, "%s", pass.c_str()) < static_cast<int>(cbBuf);
}

// This passphrase is the setting text itself, not a crypt result, and does not depend on the share
// name.
bool ExportPassphraseGet(char *szBuf, size_t cbBuf)
{
    char salt[kMaxSaltChars + 1];
    if (!SaltGet(salt, sizeof salt)) {
        return false;
    }
    return std::snprintf(szBuf, cbBuf, "$1$%s", salt) < static_cast<int>(cbBuf);
}

std::string KeyFileOf(const char *szName)
{
    return std::string(kKeyDir) + "/" + szName;
}

// A path the caller has set is kept. KeyVerifyMode relies on the empty case: after importing an
// exported key it empties the field, and the nested check then fills in the stored key file.
void KeyFileFill(ZUVOSHAREENC *pEnc)
{
    if (pEnc->szKeyFile[0] == '\0') {
        std::snprintf(pEnc->szKeyFile, sizeof pEnc->szKeyFile, "%s/%s", kKeyDir, pEnc->szName);
    }
}

// A file that is already gone counts as removed. After two failed tries errno still holds the last
// reason, which KeyWrapMode logs.
bool FileRemoved(const char *szPath)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::unlink(szPath) == 0 || errno == ENOENT) {
            return true;
        }
    }
    return false;
}

// The input must outlive the call, since only its pointer is handed on. Output received through
// pszOutput belongs to the caller, who frees it as KeyVerifyMode does.
int RunTool(const char *szPath, char *const argv[], const std::string &input, char **pszOutput)
{
    ZUVLPROCOPT opt{};
    opt.szInput = input.c_str();
    opt.pszOutput = pszOutput;
    return ZUVLCProcExecArgvEx(szPath, argv, &opt);
}

int RunPlain(const char *szPath, char *const argv[])
{
    return ZUVLCProcExecArgvEx(szPath, argv, nullptr);
}

// Tells through pMade whether the folder is new, so that ShareEncMount widens the mode only of
// folders it made. The umask may narrow the mode given to mkdir.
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
    // Clears a file or link standing at the path. Without a recursive option rm leaves a folder
    // alone, and mkdir then fails.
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

// A record supplied by the caller is used as it is and *ppOwn stays untouched, so it must start as
// null. Otherwise the record is read by name, and pEnc->pShare and *ppOwn point to the same one.
int RecordGet(ZUVOSHAREENC *pEnc, ZUVOSHARE **ppOwn)
{
    if (pEnc->pShare != nullptr) {
        return 0;
    }
    if (ZUVOShareGet(pEnc->szName, ppOwn) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOShareGet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName, ZUVLCErrGet());
        ZUVOShareFree(*ppOwn);
        *ppOwn = nullptr;
        return -1;
    }
    pEnc->pShare = *ppOwn;
    return 0;
}

// Stores and frees a record that RecordGet read. With a null pOwn nothing is stored and the
// caller's record keeps its change in memory only. The record is freed even when the store fails,
// so no pointer into it, such as its path, may be used afterwards.
int RecordPut(ZUVOSHAREENC *pEnc, ZUVOSHARE *pOwn)
{
    if (pOwn == nullptr) {
        return 0;
    }
    // Only the status is this action's: a change another process stored since the record was read stays.
    int rc = 0;
    if (zuvo::shares::set::ShareSetFlags(pOwn, ZUVO_SHARE_ENC_MASK, pOwn->flags) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOShareSet(%s) failed, zuvoerr=0x%04X", kSource, __LINE__, pEnc->szName, ZUVLCErrGet());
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

// An empty file is a success with empty content, which is why BackupWrite tests for that
// separately. On failure content is left empty.
bool ReadWhole(const char *szPath, std::string &content)
{
    content.clear();
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open from
    // hanging on a FIFO.
    zuvo::core::UniqueFd in(::open(szPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!in) {
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            explicit_bzero(buf, sizeof buf);
            explicit_bzero(content.data(), content.size());
            content.clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        content.append(buf, static_cast<size_t>(n));
    }
    explicit_bzero(buf, sizeof buf);
    return true;
}

bool CopyPrivate(const char *szFrom, const char *szTo)
{
    std::string content;
    if (!ReadWhole(szFrom, content)) {
        return false;
    }
    // O_EXCL makes an existing target a failure instead of overwriting it, and the file is limited
    // to its owner from its creation.
    zuvo::core::UniqueFd out(::open(szTo, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool ok = static_cast<bool>(out);
    for (size_t done = 0; ok && done < content.size();) {
        ssize_t n = ::write(out.get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write may take only part of the data, so done advances by what was taken. Zero bytes
        // count as failure, or the loop could spin for ever.
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    explicit_bzero(content.data(), content.size());
    return ok && ::fsync(out.get()) == 0;
}

// A path that is no mount point gives 0 without running umount; otherwise the result is that of
// the tool.
int ViewUnmount(const char *szPath, bool *pWasMounted)
{
    const bool mounted = zuvo::platform::IsMountPoint(szPath);
    if (pWasMounted != nullptr) {
        *pWasMounted = mounted;
    }
    if (!mounted) {
        return 0;
    }
    char umount[] = "/bin/umount";
    char fk[] = "-fk";
    char *argv[] = {umount, fk, const_cast<char *>(szPath), nullptr};
    return RunPlain(umount, argv);
}

int ShareEncMountPointClean(const char *szFolder, const char *szName)
{
    if (szFolder == nullptr || szName == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameter!", kSource, __LINE__);
        return -1;
    }
    // rmdir removes only an empty folder, so data found under the mount point is never deleted
    // here. Such a folder is moved aside below instead.
    if (::rmdir(szFolder) == 0 || errno == ENOENT) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d failed to clean target path %s [%m]", kSource, __LINE__, szFolder);
    VOLUME_PATH_INFO info{};
    if (ZUVOVolumeRootPathParse(szFolder, &info) != 0) {
        Log(LOG_ERR, "%s:%d failed to get volId from %s", kSource, __LINE__, szFolder);
        return -1;
    }
    // The unique name is taken by an empty folder made for it, which the rename then replaces, so that no
    // other process can put anything at that name in between.
    std::string target = std::string(info.szRootPath) + "/" + szName + "_XXXXXX";
    if (::mkdtemp(target.data()) == nullptr) {
        Log(LOG_ERR, "%s:%d failed to move duplicated share[%s] to new name[%s]", kSource, __LINE__, szFolder,
            target.c_str());
        return -1;
    }
    Log(LOG_ERR, "%s:%d rename %s to %s", kSource, __LINE__, szFolder, target.c_str());
    if (::rename(szFolder, target.c_str()) != 0) {
        Log(LOG_ERR, "%s:%d failed to move duplicated share[%s] to new name[%s]", kSource, __LINE__, szFolder,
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
    // The notification's result is ignored: the path is already free.
    RunPlain(tool, argv);
    return 0;
}

// Collects bare file names, not paths, so callers put the folder in front. No match is still 0,
// with found empty.
int ShareEncKeyBackups(const char *szFolder, const char *szName, std::vector<std::string> &found)
{
    found.clear();
    if (szFolder == nullptr || szName == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    DIR *dir = ::opendir(szFolder);
    if (dir == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_OPEN, kSource, __LINE__);
        Log(LOG_ERR, "%s:%d can't open dir [%s][0x%04X %s:%d]", kSource, __LINE__, szFolder, ZUVLCErrGet(),
            ZUVLCErrGetFile(), ZUVLCErrGetLine());
        return -1;
    }
    while (const struct dirent *ent = ::readdir(dir)) {
        // The key file itself is named after the share without '@'. It would pass the match below,
        // and KeyWrapMode could then remove it as an old backup.
        if (std::strchr(ent->d_name, '@') == nullptr) {
            continue;
        }
        char before[257] = {};
        char after[256] = {};
        // Splits at the first '@': "photo@1700000000" gives "photo". A name that starts with '@'
        // yields no field and is skipped.
        if (std::sscanf(ent->d_name, "%256[^@]@%255s", before, after) < 1) {
            continue;
        }
        if (ZUVLCUnicodeUTF8StrCaseCmp(before, szName) == 0) {
            found.emplace_back(ent->d_name);
        }
    }
    ::closedir(dir);
    return 0;
}

// Returns 1 with a backup's file name in szBuf, 0 when there is none that fits, -1 on error.
int ShareEncKeyFileFind(const char *szFolder, const char *szName, char *szBuf, size_t cbBuf)
{
    if (szBuf == nullptr || cbBuf == 0) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    std::vector<std::string> found;
    if (ShareEncKeyBackups(szFolder, szName, found) != 0) {
        return -1;
    }
    for (const std::string &name : found) {
        // A name too long for the buffer is passed over, since a cut one would name another file.
        if (name.size() < cbBuf) {
            std::snprintf(szBuf, cbBuf, "%s", name.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace zuvo::shares::enc

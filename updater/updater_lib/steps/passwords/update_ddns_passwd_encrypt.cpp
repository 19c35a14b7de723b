// Encrypts the plain password ("passwd") of every provider section of "/etc/ddns.conf" with the current
// encryption. A section whose password cannot be read or does not fit encrypted keeps its old value.
// Neither form carries a marker, and a short plain password reads as an encrypted one often enough (several
// in a hundred of four letters) that no test of the value can tell them apart: every plain password is
// encrypted, and each section is noted in a record of this step's own, so that a rerun of the same
// conversion (an update run again after it was interrupted) does not encrypt it a second time. Always 0.
#include <cerrno>
#include <crypt.h>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/crypt.h"
#include "zuvocore/file.h"

using namespace zuvo::updater::steps;

namespace {

// Room of a stored DDNS password: the Base64 text of at most 128 enciphered bytes.
constexpr int kPasswdSize = 173;

// One line a section: its name, a tab, and a one-way digest of the encrypted password meant for it. It lies
// beside the settings, where the DDNS client (which reads only "/etc/ddns.conf") never looks, and stays on the
// same volume as the file it speaks of.
// A section is noted before its password is written, with the digest of what is written: a rerun then finds
// either that value in place (done) or the plain password still there (the write never happened), and no
// moment of a run cut short leaves the one taken for the other. The digest tells the two apart without the
// record holding a form of the password that leads back to it.
constexpr char kRecord[] = "/etc/.ddns.conf.passwd_encrypted";

using Record = std::map<std::string, std::string>; // section name: digest

// The record's sections; false when it exists but cannot be read (what it holds is then unknown).
bool ReadRecord(Record &record)
{
    struct stat st {};
    if (stat(kRecord, &st) != 0 && errno == ENOENT) {
        return true;
    }
    return zuvo::core::file::ForEachLine(kRecord, [&](std::string_view line) {
               if (!line.empty() && line.back() == '\n') {
                   line.remove_suffix(1);
               }
               // A digest holds no tab; a section name may.
               const size_t tab = line.rfind('\t');
               if (tab != std::string_view::npos) {
                   record[std::string(line.substr(0, tab))] = line.substr(tab + 1);
               }
               return zuvo::core::file::Step::kNext;
           }) == 0;
}

// Writes the record through the safe rewrite, so that it is whole or as it was. 0; -1.
int WriteRecord(const Record &record)
{
    std::string text;
    for (const auto &[name, digest] : record) {
        text += name + "\t" + digest + "\n";
    }
    struct stat st {};
    st.st_mode = S_IFREG | 0600;
    st.st_uid = 0;
    st.st_gid = 0;
    struct stat old {};
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kRecord, stat(kRecord, &old) == 0 ? &old : &st) != 0 || rewrite.Write(text) != 0 ||
        rewrite.Commit() != 0) {
        return -1;
    }
    return 0;
}

// The digest of szValue: with the salt of szSetting (an earlier digest), or with a new one. "" when none can
// be made.
std::string Digest(const char *szValue, const char *szSetting)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (szSetting == nullptr) {
        if (crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt) == nullptr) {
            return "";
        }
        szSetting = salt;
    }
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof *data);
    const char *digest = crypt_r(szValue, szSetting, data.get());
    std::string result = digest != nullptr && digest[0] == '$' ? digest : "";
    explicit_bzero(data.get(), sizeof *data);
    return result;
}

// Whether szValue is the encrypted password that digest was made of.
bool IsNoted(const char *szValue, const std::string &digest)
{
    return !digest.empty() && Digest(szValue, digest.c_str()) == digest;
}

// Whether szValue is a password that a run before this one wrote: the one noted for the section, or one noted
// for another section, whose settings a later step moved to this one (the DDNS service whose section takes its
// China domain's name, when a run failed before the move and a rerun moved the encrypted password).
bool WrittenBefore(const char *szValue, const char *szSection, const Record &record)
{
    auto own = record.find(szSection);
    if (own != record.end() && IsNoted(szValue, own->second)) {
        return true;
    }
    for (const auto &[name, digest] : record) {
        if (name != szSection && IsNoted(szValue, digest)) {
            return true;
        }
    }
    return false;
}

// Encrypts the section's password, noting the section first. false when the section cannot be noted: its
// password then stays plain.
bool EncryptSection(const char *szSection, Record &record)
{
    char szPlain[kPasswdSize] = {};
    char szEncrypted[kPasswdSize] = {};
    bool noted = true;
    if (ZUVLCFileGetSectionValue(kDdnsFile, szSection, "passwd", szPlain, sizeof(szPlain)) >= 0) {
        if (WrittenBefore(szPlain, szSection, record)) {
            // A run before this one wrote it: encrypting it again would lose it.
        } else if (ZUVLCryptSzEncrypt(szPlain, szEncrypted, sizeof(szEncrypted)) != nullptr) {
            // A write of the settings that fails leaves the section noted with its password plain, which the
            // next run tells from the noted value and converts.
            std::string digest = Digest(szEncrypted, nullptr);
            record[szSection] = digest;
            noted = !digest.empty() && WriteRecord(record) == 0;
            // The step's result stays 0 and a finished update never runs it again: the log is all that tells
            // of a password left plain.
            if (noted && ZUVLCFileSetSectionValue(kDdnsFile, szSection, "passwd", szEncrypted, "\t%s=%s\n") < 0) {
                zuvo::platform::Log(LOG_ERR,
                                    "%s:%d Failed to write the password of the section [%s] in %s" ZUVLC_ERR_FMT,
                                    CONFIG_UPDATE_STEP_SOURCE, __LINE__, szSection, kDdnsFile, ZUVLC_ERR_ARGS);
            }
        }
    }
    explicit_bzero(szPlain, sizeof(szPlain));
    explicit_bzero(szEncrypted, sizeof(szEncrypted));
    return noted;
}

} // namespace

int UpdateDDNSPasswdEncrypt(void)
{
    using zuvo::platform::Log;
    Record record;
    if (!ReadRecord(record)) {
        Log(LOG_ERR, "%s:%d Failed to read %s, no DDNS password is converted", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            kRecord);
        return 0;
    }
    // The sections are taken by their whole names: a name cut short would name no section, or another one,
    // whose password would then be encrypted twice and lost.
    UniqueSzList list(ZUVLCSzListAlloc(1024));
    if (!list) {
        return 0;
    }
    ZUVLSZLIST *pList = list.release();
    int n = ZUVLCFileEnumSection(kDdnsFile, &pList);
    list.reset(pList);
    std::set<std::string> seen;
    for (int i = 0; i < n; ++i) {
        const char *szSection = ZUVLCSzListGet(list.get(), i);
        // The file functions act on the first section of a name; a repeated name must not encrypt it again.
        if (szSection == nullptr || !seen.emplace(szSection).second) {
            continue;
        }
        // A section that cannot be noted ends the run: the later ones could not be noted either.
        if (!EncryptSection(szSection, record)) {
            Log(LOG_ERR, "%s:%d Failed to note the section [%s] in %s, its password is not converted",
                CONFIG_UPDATE_STEP_SOURCE, __LINE__, szSection, kRecord);
            break;
        }
    }
    return 0;
}

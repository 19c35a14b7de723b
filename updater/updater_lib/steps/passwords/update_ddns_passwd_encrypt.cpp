// Encrypts the plain password ("passwd") of every provider section of "/etc/ddns.conf" with the current
// encryption. A section whose password cannot be read or does not fit encrypted keeps its old value.
// Neither form carries a marker, and a short plain password reads as an encrypted one often enough (several
// in a hundred of four letters) that no test of the value can tell them apart: every plain password is
// encrypted, and each section converted is noted in a record of this step's own, so that a rerun of the same
// conversion (an update run again after it was interrupted) does not encrypt it a second time. Always 0.
#include <cerrno>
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

// The names of the sections converted, one a line. It lies beside the settings, where the DDNS client (which
// reads only "/etc/ddns.conf") never looks, and stays on the same volume as the file it speaks of.
constexpr char kRecord[] = "/etc/.ddns.conf.passwd_encrypted";

// The sections the record names; false when it exists but cannot be read (what it holds is then unknown).
bool ReadRecord(std::set<std::string> &names)
{
    struct stat st {};
    if (stat(kRecord, &st) != 0 && errno == ENOENT) {
        return true;
    }
    return zuvo::core::file::ForEachLine(kRecord, [&](std::string_view line) {
               if (!line.empty() && line.back() == '\n') {
                   line.remove_suffix(1);
               }
               names.emplace(line);
               return zuvo::core::file::Step::kNext;
           }) == 0;
}

// Adds name to the record through the safe rewrite, so that the record is whole or as it was. 0; -1.
int Record(std::string &text, const char *szName)
{
    text += szName;
    text += '\n';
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

// true when the section's password was encrypted and written.
bool EncryptSection(const char *szSection)
{
    char szPlain[kPasswdSize] = {};
    char szEncrypted[kPasswdSize] = {};
    const bool written = ZUVLCFileGetSectionValue(kDdnsFile, szSection, "passwd", szPlain, sizeof(szPlain)) >= 0 &&
                         ZUVLCryptSzEncrypt(szPlain, szEncrypted, sizeof(szEncrypted)) != nullptr &&
                         ZUVLCFileSetSectionValue(kDdnsFile, szSection, "passwd", szEncrypted, "\t%s=%s\n") >= 0;
    explicit_bzero(szPlain, sizeof(szPlain));
    explicit_bzero(szEncrypted, sizeof(szEncrypted));
    return written;
}

} // namespace

int UpdateDDNSPasswdEncrypt(void)
{
    using zuvo::platform::Log;
    std::set<std::string> done;
    if (!ReadRecord(done)) {
        Log(LOG_ERR, "%s:%d Failed to read %s, no DDNS password is converted", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            kRecord);
        return 0;
    }
    std::string text;
    for (const std::string &name : done) {
        text += name + "\n";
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
        if (szSection == nullptr || !seen.emplace(szSection).second || done.count(szSection)) {
            continue;
        }
        // The record follows the settings file that was replaced: a run cut off between the two leaves a
        // section converted and not noted, which the next run encrypts again; the other order would leave a
        // plain password noted as converted, which no later run could mend.
        // A section that cannot be noted ends the run: a later one converted would not be noted either.
        if (EncryptSection(szSection) && Record(text, szSection) != 0) {
            Log(LOG_ERR, "%s:%d Failed to note the converted section [%s] in %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                szSection, kRecord);
            break;
        }
    }
    return 0;
}

// Turns the share list "bkp_shares" ("a,b") of every section of a backup configuration into the folder list
// "bkp_folders" ("/a:/b"), line by line in place: every other line, a repeated list among them, stays as it
// was. Returns 0 (also when the file does not exist), -1 at the first section that has neither key or cannot
// be read, with the sections before it converted, and when the file cannot be rewritten.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/file/file_internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"
#include "updater/updater_lib/steps/section_lines.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::updater::steps;

constexpr char kShares[] = "bkp_shares";
constexpr char kFolders[] = "bkp_folders";

// The folder list of a share list, or false when it does not fit the 4095 bytes the readers give it.
bool SharesToFolders(std::string_view shares, std::string &folders)
{
    folders.clear();
    if (!shares.empty()) {
        folders.push_back('/');
        for (char c : shares) {
            if (c == ',') {
                folders += ":/";
            } else {
                folders += c;
            }
        }
    }
    return folders.size() < 4095;
}

// The value of a pair line as the section readers give it.
std::string_view PairValue(std::string_view line)
{
    std::string_view key;
    std::string_view value;
    zuvo::core::file::SplitPair(line, key, value);
    return value;
}

// Whether every share list of the sections named in shareLists converts; the name of the first that does not.
bool AllConvert(const char *szFile, const std::set<std::string> &shareLists, std::string &failing)
{
    std::string folders;
    EditSectionLines(szFile, [&](std::string_view section, std::string_view line, std::string &) {
        if (failing.empty() && shareLists.count(std::string(section)) && IsPairOf(line, kShares) &&
            !SharesToFolders(PairValue(line), folders)) {
            failing.assign(section);
        }
        return LineEdit::kKeep;
    });
    return failing.empty();
}

// The name of section i of the list ("" for none).
std::string SectionName(const ZUVLSZLIST *pList, int i)
{
    const char *sz = ZUVLCSzListGet(pList, i);
    return sz != nullptr ? sz : "";
}

void LogFailure(const char *szFile)
{
    Log(LOG_ERR, "%s:%d Fail to convert bkp_share to bkp_folder in %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, szFile);
}

} // namespace

int UpdateBkpConfSharesToFolders(const char *szFile)
{
    if (ZUVLCFileExist(szFile) != 1) {
        return 0;
    }
    UniqueSzHash hash(ZUVLCSzHashAlloc(1024));
    UniqueSzList sections(ZUVLCSzListAlloc(1024));
    if (!hash || !sections) {
        Log(LOG_ERR, "%s:%d Out of memory", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    ZUVLSZLIST *pSections = sections.release();
    const int count = ZUVLCFileEnumSection(szFile, &pSections);
    sections.reset(pSections);
    // What each section does, decided in file order up to the first that cannot be converted: drop its share
    // lists (it has its folder list already) or turn them into folder lists.
    std::map<std::string, bool> action; // name: true converts, false drops
    std::set<std::string> converting;
    bool failed = count < 0;
    for (int i = 0; i < count && !failed; ++i) {
        const std::string name = SectionName(sections.get(), i);
        if (action.count(name)) {
            continue;
        }
        ZUVLSZHASH *pHash = hash.release();
        const int n = ZUVLCFileGetSection(szFile, name.c_str(), &pHash);
        hash.reset(pHash);
        if (n < 0 || (ZUVLCSzHashGetValue(hash.get(), kFolders) == nullptr &&
                      ZUVLCSzHashGetValue(hash.get(), kShares) == nullptr)) {
            failed = true;
            break;
        }
        const bool convert = ZUVLCSzHashGetValue(hash.get(), kFolders) == nullptr;
        action[name] = convert;
        if (convert) {
            converting.insert(name);
        }
        ZUVLCSzHashRemoveAll(hash.get());
    }
    std::string failing;
    if (!AllConvert(szFile, converting, failing)) {
        // The section whose list does not fit and every one after it stay as they are.
        failed = true;
        bool after = false;
        for (int i = 0; i < count; ++i) {
            const std::string name = SectionName(sections.get(), i);
            after = after || name == failing;
            if (after) {
                action.erase(name);
            }
        }
    }
    std::string folders;
    const int r =
        EditSectionLines(szFile, [&](std::string_view section, std::string_view line, std::string &replacement) {
            auto it = action.find(std::string(section));
            if (it == action.end() || !IsPairOf(line, kShares)) {
                return LineEdit::kKeep;
            }
            if (!it->second) {
                return LineEdit::kDrop;
            }
            SharesToFolders(PairValue(line), folders);
            replacement = std::string("\t") + kFolders + "=\"" + folders + "\"\n";
            return LineEdit::kReplace;
        });
    if (failed || r < 0) {
        LogFailure(szFile);
        return -1;
    }
    return 0;
}

// Drops the "max protocol" limit from the [global] section of one smb.conf file, so that the file service
// offers the newer protocol versions. Returns 0 when no [global] holds such a key afterwards (a file without
// it is not rewritten); -1 when the first [global] is missing or empty, or the rewrite failed (logged).
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "updater/updater_lib/steps/section_lines.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

namespace {

using namespace zuvo::updater::steps;

// samba reads section names without regard to case or the blanks around them: "[Global]" and "[ global ]"
// are the same section.
bool IsGlobal(std::string_view name)
{
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) {
        name.remove_prefix(1);
    }
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) {
        name.remove_suffix(1);
    }
    return name.size() == 6 && strncasecmp(name.data(), "global", 6) == 0;
}

// The file's own spelling of its first [global] header, or "global" when it has none.
std::string GlobalName(const char *szFile)
{
    UniqueSzList list(ZUVLCSzListAlloc(1024));
    if (!list) {
        return "global";
    }
    ZUVLSZLIST *raw = list.release();
    const int n = ZUVLCFileEnumSection(szFile, &raw);
    list.reset(raw);
    for (int i = 0; i < n; ++i) {
        const char *szName = ZUVLCSzListGet(list.get(), i);
        if (szName != nullptr && IsGlobal(szName)) {
            return szName;
        }
    }
    return "global";
}

// The line without its line break.
std::string_view Bare(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Whether a line goes on in the next one: samba joins a line that ends in a backslash with the one after it.
bool Continues(std::string_view line)
{
    line = Bare(line);
    return !line.empty() && line.back() == '\\';
}

// A comment to samba: its first character after blanks is '#' or ';'. samba reads it to its line break, so
// that it never goes on in the next line.
bool IsSambaComment(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && (line[first] == '#' || line[first] == ';');
}

// Which body lines (in the order EditSectionLines passes them) are lines of the key in a [global], read as
// samba reads them: the lines that a backslash joins make one, whose key is that of the joined text (a key
// cut in two by a continuation too), and all of them go together. Like samba, a backslash joins the next line
// whatever it is; the section of the first line is the one they count in.
std::vector<bool> KeyLines(const char *szFile, std::string_view key, bool &failed)
{
    std::vector<bool> drop;
    std::vector<size_t> pending;
    std::string joined;
    bool global = false;
    bool continued = false;
    const auto finish = [&] {
        if (!pending.empty() && global && IsPairOf(joined, key)) {
            for (size_t i : pending) {
                drop[i] = true;
            }
        }
        pending.clear();
        joined.clear();
    };
    failed = EditSectionLines(szFile, [&](std::string_view section, std::string_view line, std::string &) {
                 if (!continued) {
                     finish();
                     global = IsGlobal(section);
                 }
                 const bool first = pending.empty();
                 pending.push_back(drop.size());
                 drop.push_back(false);
                 std::string_view text = Bare(line);
                 continued = !(first && IsSambaComment(line)) && Continues(line);
                 if (continued) {
                     text.remove_suffix(1);
                 }
                 joined += text;
                 if (!continued) {
                     finish();
                 }
                 return LineEdit::kKeep;
             }) < 0;
    finish();
    return drop;
}

} // namespace

int RemoveSmbConfMaxProtocol(const char *szFile)
{
    using zuvo::platform::Log;
    constexpr char kKey[] = "max protocol";
    UniqueSzHash hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        Log(LOG_ERR, "%s:%d Failed to alloc hash, (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    const std::string global = GlobalName(szFile);
    ZUVLSZHASH *raw = hash.release();
    const int n = ZUVLCFileGetSection(szFile, global.c_str(), &raw);
    hash.reset(raw);
    if (n < 1) {
        Log(LOG_ERR, "%s:%d ZUVLCFileGetSection(%s, %s) fail (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    // Only the key's lines go, with the lines that continue them: the rest of the section keeps its quoting (a
    // quoted "@domain admins" is one group to samba, unquoted two names), its comments and its order. Every
    // [global] loses the key, since samba reads a repeated section as one: a later one may hold it when the
    // first does not. A line that continues another one is never read as a key of its own.
    bool failed = false;
    const std::vector<bool> drop = KeyLines(szFile, kKey, failed);
    size_t at = 0;
    const int r = failed ? -1 : EditSectionLines(szFile, [&](std::string_view, std::string_view, std::string &) {
        return at < drop.size() && drop[at++] ? LineEdit::kDrop : LineEdit::kKeep;
    });
    if (r < 0) {
        Log(LOG_ERR, "%s:%d ZUVLCFileSetSection(%s, %s) fail" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}

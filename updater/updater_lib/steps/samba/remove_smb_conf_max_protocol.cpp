// Drops the "max protocol" limit from the [global] section of one smb.conf file, so that the file service
// offers the newer protocol versions. Returns 0 when no [global] holds such a key afterwards (a file without
// it is not rewritten); -1 when the first [global] is missing or empty, or the rewrite failed (logged).
#include <memory>
#include <string>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"
#include "updater/updater_lib/steps/section_lines.h"
#include "updater/updater_lib/steps/setting_steps.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"

int RemoveSmbConfMaxProtocol(const char *szFile)
{
    using zuvo::platform::Log;
    constexpr char kKey[] = "max protocol";
    zuvo::updater::steps::UniqueSzHash hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        Log(LOG_ERR, "%s:%d Failed to alloc hash, (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        return -1;
    }
    ZUVLSZHASH *raw = hash.release();
    const int n = ZUVLCFileGetSection(szFile, "global", &raw);
    hash.reset(raw);
    if (n < 1) {
        Log(LOG_ERR, "%s:%d ZUVLCFileGetSection(%s, %s) fail (%m)" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    // Only the key's lines go: the rest of the section keeps its quoting (a quoted "@domain admins" is one
    // group to samba, unquoted two names), its comments and its order. Every [global] loses the key, since
    // samba reads a repeated section as one: a later one may hold it when the first does not.
    using namespace zuvo::updater::steps;
    const int r = EditSectionLines(szFile, [&](std::string_view section, std::string_view line, std::string &) {
        return section == "global" && IsPairOf(line, kKey) ? LineEdit::kDrop : LineEdit::kKeep;
    });
    if (r < 0) {
        Log(LOG_ERR, "%s:%d ZUVLCFileSetSection(%s, %s) fail" ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            szFile, "global", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}

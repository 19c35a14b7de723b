// Fills a cache file from a source of account lines: every line, whole, under its upper-cased first field.
// A line without the separator, or whose name does not upper-case, is logged and skipped. A source that
// does not exist gives an empty file. Returns 0; -1 with 0x0D00, 0x0900, 0x0A00 or the store's code.
#include <cstring>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserDBGetLineBuild(ZUVLBDB *pdb, const char *szSource, const char *szSep)
{
    if (pdb == nullptr || szSource == nullptr || szSep == nullptr || szSep[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const bool secret = std::strcmp(szSource, kShadow) == 0 || std::strcmp(szSource, kSmbPasswd) == 0;
    return ForEachSourceLine(szSource, true, [&](std::string &line, int number) {
        if (!line.empty() && line[0] == '#') {
            return Step::kNext;
        }
        const size_t sep = line.find(szSep);
        if (sep == std::string::npos) {
            // A broken line of a password file may be a piece of a hash: it is named by its number only.
            const std::string shown = secret ? "line " + std::to_string(number) : line;
            zuvo::platform::Log(LOG_ERR, "%s:%d %s format error, user name = %s", __FILE_NAME__, __LINE__, szSource,
                                shown.c_str());
            return Step::kNext;
        }
        char key[kNameKeySize];
        const int cchKey = UpperName(line.substr(0, sep).c_str(), key);
        if (cchKey <= 0) {
            LogSkippedLine(szSource, number);
            return Step::kNext;
        }
        return StoreValue(pdb, key, cchKey + 1, line.c_str()) == 0 ? Step::kNext : Step::kFail;
    });
}

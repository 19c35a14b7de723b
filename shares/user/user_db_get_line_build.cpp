// Fills a cache file from a source of account lines: every line, whole, under its upper-cased first field.
// A line without the separator, or whose name does not upper-case, is logged and skipped. A source that
// does not exist gives an empty file. Returns 0; -1 with 0x0D00, 0x0900 or the store's code.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserDBGetLineBuild(ZUVLBDB *pdb, const char *szSource, const char *szSep)
{
    if (pdb == nullptr || szSource == nullptr || szSep == nullptr || szSep[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(szSource, "r"));
    if (!fp) {
        if (errno == ENOENT) {
            return 0;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d fopen(%s) failed. %m", __FILE_NAME__, __LINE__, szSource);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::shares::LineReader reader(fp.get());
    while (char *line = reader.Next()) {
        if (line[0] == '#') {
            continue;
        }
        char *sep = std::strstr(line, szSep);
        if (sep == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d %s format error, user name = %s", __FILE_NAME__, __LINE__, szSource,
                                line);
            continue;
        }
        const char saved = *sep;
        *sep = '\0';
        char key[kNameKeySize];
        const int cchKey = UpperName(line, key);
        *sep = saved;
        if (cchKey <= 0) {
            zuvo::platform::Log(LOG_WARNING, "%s:%d %s line %d skipped, not an account line.", __FILE_NAME__,
                                __LINE__, szSource, reader.Number());
            continue;
        }
        if (ZUVLCBdbSet(pdb, key, cchKey + 1, line, static_cast<int>(std::strlen(line) + 1)) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbSet() failed! zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
    }
    if (!reader.AtEnd()) {
        zuvo::platform::Log(LOG_ERR, "%s:%d feof failed. errno=%d/%m", __FILE_NAME__, __LINE__, errno);
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

// Canonicalises a comma-separated list of user and group names (as smb.conf and "/etc/group" hold them) with
// the given caches. Returns 0 with the list in the caller's growable buffer; -1 (0x0D00, or the worker's).
#include <string>
#include <vector>

#include "core/internal.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"

int ZUVOUserGetValidUserList2(const char *szList, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb,
                              ZUVOUSERDB *pUserDb)
{
    if (szList == nullptr || ppszOut == nullptr || pcbOut == nullptr || pUserDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> items;
    std::string text(szList);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    std::vector<const char *> names;
    for (const std::string &item : items) {
        names.push_back(item.c_str());
    }
    names.push_back(nullptr);
    return UserValidListExpand(names.data(), ppszOut, pcbOut, pGroupDb, pUserDb);
}

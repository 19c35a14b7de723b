// Fills the application-privilege file: for every line of "/etc/zuvoappprivilege.conf" its first field is
// the key and the further fields, colon escapes decoded, a list sorted in byte order. A line whose list
// cannot be made is skipped; a missing file gives an empty cache file. Returns 0; -1 with 0x0D00, 0x0900 or
// the store's code.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/shares_internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/str.h"
#include "zuvocore/szlist.h"

using namespace zuvo::shares::user;

namespace {

struct ListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};
using UniqueList = std::unique_ptr<ZUVLSZLIST, ListFree>;

// The list of the fields after the first, decoded; NULL when it cannot be made.
UniqueList MakeList(const char *fields)
{
    UniqueList raw(ZUVLCSzListAlloc(512));
    UniqueList list(ZUVLCSzListAlloc(512));
    if (!raw || !list) {
        return nullptr;
    }
    ZUVLSZLIST *p = raw.release();
    const int n = ZUVLCStrSep(fields, ":", &p);
    raw.reset(p);
    if (n < 0) {
        return nullptr;
    }
    std::string decoded;
    for (int i = 0; i < n; ++i) {
        const char *item = ZUVLCSzListGet(raw.get(), i);
        decoded.resize(std::strlen(item) + 1);
        if (ZUVLCStrDecodeColon(item, decoded.data(), static_cast<int>(decoded.size())) < 0) {
            return nullptr;
        }
        ZUVLSZLIST *q = list.release();
        const int pushed = ZUVLCSzListPush(&q, decoded.c_str());
        list.reset(q);
        if (pushed < 0) {
            return nullptr;
        }
    }
    ZUVLCSzListSort(list.get(), 1);
    return list;
}

} // namespace

int UserDBAppPrivBuild(ZUVLBDB *pdbAppPriv)
{
    if (pdbAppPriv == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kAppPriv, "r"));
    if (!fp) {
        if (errno == ENOENT) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    zuvo::shares::LineReader reader(fp.get());
    while (char *line = reader.Next()) {
        if (line[0] == '#') {
            continue;
        }
        char *colon = std::strchr(line, ':');
        if (colon == nullptr || colon == line) {
            continue;
        }
        *colon = '\0';
        UniqueList list = MakeList(colon + 1);
        if (!list) {
            continue;
        }
        if (ZUVLCListDBSetEx(pdbAppPriv, line, list.get(), 0) != 0) {
            return -1;
        }
    }
    if (!reader.AtEnd()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

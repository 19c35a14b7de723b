// Fills the application-privilege file: for every line of "/etc/zuvoappprivilege.conf" its first field is
// the key and the further fields, colon escapes decoded, a list sorted in byte order. A line whose list
// cannot be made is skipped; a missing file gives an empty cache file. Returns 0; -1 with 0x0D00, 0x0900,
// 0x0A00 or the store's code.
#include <cstring>

#include "core/internal.h"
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
    return ForEachSourceLine(kAppPriv, true, [&](std::string &line, int) {
        const size_t colon = line.find(':');
        if (line[0] == '#' || colon == std::string::npos || colon == 0) {
            return Step::kNext;
        }
        UniqueList list = MakeList(line.c_str() + colon + 1);
        if (!list) {
            return Step::kNext;
        }
        return ZUVLCListDBSetEx(pdbAppPriv, line.substr(0, colon).c_str(), list.get(), 0) == 0 ? Step::kNext
                                                                                               : Step::kFail;
    });
}

// The layer string of a layer set: "SPACE", then the layers present in table order, then "REFERENCE", each
// "<name>:<value>" joined by ","; names without a value (or with an empty one) and other keys such as "UUID"
// are left out. Returns a new string the caller frees, "" when the keys cannot be listed; NULL for a NULL or
// empty set, when memory is short, or when a value holds ',', '"' or a line break: the reader splits at the
// first two and the file's line at the last, so such a value would come back as other pairs or other lines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/vspace/vspace_internal.h"
#include "zuvocore/szlist.h"

namespace {

// Appends one pair; nothing when the set has no value for the name. False for a value that would not read
// back.
bool LayerEntryPairAppend(std::string *pOut, const ZUVLSZHASH *pSet, const char *szName, bool blFirst)
{
    const char *v = zuvo::storage::detail::LayerDevOf(pSet, szName);
    if (v == nullptr) {
        return true;
    }
    if (std::strpbrk(v, ",\"\r\n") != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad value of [%s] for a layer string", __FILE_NAME__, __LINE__, szName);
        return false;
    }
    if (!blFirst) {
        pOut->push_back(',');
    }
    pOut->append(szName).append(":").append(v);
    return true;
}

}  // namespace

extern "C" char *ZUVOVirtualSpaceLayerEntryToStr(const ZUVLSZHASH *pSet)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSet == nullptr || pSet->nItems <= 0) {
        return nullptr;
    }
    std::string out;
    try {
        out.reserve(static_cast<size_t>(pSet->cbData) + 64);
    } catch (...) {
        Log(LOG_ERR, "%s:%d failed to malloc, err=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(1024);
    if (pKeys == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc list. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return strdup("");
    }
    int nKeys = ZUVLCSzHashEnumKey(pSet, &pKeys);
    if (nKeys <= 0) {
        Log(LOG_ERR, "%s:%d failed to enum keys. ret=%d " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, nKeys,
            ZUVLC_ERR_ARGS);
        ZUVLCSzListFree(pKeys);
        return strdup("");
    }
    ZUVLCSzListFree(pKeys);
    bool ok = LayerEntryPairAppend(&out, pSet, "SPACE", true);
    for (const VSPACE_LAYER_IMPL *row = LayerTable(); ok && row->type != 0; ++row) {
        ok = LayerEntryPairAppend(&out, pSet, row->szName, false);
    }
    if (!ok || !LayerEntryPairAppend(&out, pSet, "REFERENCE", false)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    char *p = strdup(out.c_str());
    if (p == nullptr) {
        Log(LOG_ERR, "%s:%d failed to malloc, err=%m", __FILE_NAME__, __LINE__);
    }
    return p;
}

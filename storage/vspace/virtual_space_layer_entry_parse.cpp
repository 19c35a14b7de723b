// Parses a layer string, pairs "<name>:<value>" joined by ",", into a layer set (*ppSet, which must exist)
// and/or a new list of entries (stored in *ppList only when the whole string parsed). A piece without ':'
// ends the parsing; the pairs before it stay in the set. Returns 0 (also then), -1 with 0x0D00 for a NULL
// string or a set address holding NULL.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "storage/vspace/vspace_internal.h"

namespace {

int LayerType(std::string_view name)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if (name == row->szName) {
            return row->type;
        }
    }
    return -1;
}

VSPACE_LAYER_ENTRY *EntryNew(const std::string &name, const std::string &value)
{
    auto *p = static_cast<VSPACE_LAYER_ENTRY *>(std::calloc(1, sizeof(VSPACE_LAYER_ENTRY)));
    if (p == nullptr) {
        return nullptr;
    }
    p->type = LayerType(name);
    p->szName = strdup(name.c_str());
    p->szValue = strdup(value.c_str());
    if (p->szName == nullptr || p->szValue == nullptr) {
        ZUVOVirtualSpaceLayerEntryListFree(p);
        return nullptr;
    }
    return p;
}

}  // namespace

extern "C" int ZUVOVirtualSpaceLayerEntryParse(const char *szEntry, ZUVLSZHASH **ppSet,
                                               VSPACE_LAYER_ENTRY **ppList)
{
    if (szEntry == nullptr || (ppSet != nullptr && *ppSet == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string copy;
    try {
        copy = szEntry;
    } catch (...) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to strdup entry [%s], errno=%m", __FILE_NAME__, __LINE__,
                            szEntry);
        return 0;
    }
    VSPACE_LAYER_ENTRY *pHead = nullptr;
    VSPACE_LAYER_ENTRY **ppTail = &pHead;
    bool whole = true;
    std::string_view rest = copy;
    while (!rest.empty() && whole) {
        size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (piece.empty()) {
            continue;
        }
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos) {
            zuvo::platform::Log(LOG_ERR, "%s:%d bad entry [%s]", __FILE_NAME__, __LINE__,
                                std::string(piece).c_str());
            whole = false;
            break;
        }
        std::string name(piece.substr(0, colon));
        std::string value(piece.substr(colon + 1));
        if (ppSet != nullptr) {
            ZUVLCSzHashSetValue(ppSet, name.c_str(), value.c_str());
        }
        if (ppList != nullptr) {
            VSPACE_LAYER_ENTRY *p = EntryNew(name, value);
            if (p == nullptr) {
                whole = false;
                break;
            }
            *ppTail = p;
            ppTail = &p->pNext;
        }
    }
    if (ppList != nullptr && whole) {
        *ppList = pHead;
    } else {
        ZUVOVirtualSpaceLayerEntryListFree(pHead);
    }
    return 0;
}

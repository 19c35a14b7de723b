// The device of one layer for a space, from the layer status file: the first line whose "REFERENCE" (when
// the key has a reference) or else "SPACE" value is the key's gives the layer's value. Returns 0 with it
// copied; -1 with 0x0D00 (bad arguments or type), 0x0200, 0x8100 (the file cannot be opened), 0x2000 (the
// space has no such layer), 0x0100 (it does not fit) or 0x0600 (no line for the space).
#include <cstring>
#include <string>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerPathGet(int type, const VSPACE_LAYER_PATH_KEY *pKey, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pKey == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szLayer = ZUVOVirtualSpaceImplNameGet(type);
    if (szLayer == nullptr) {
        Log(LOG_ERR, "%s:%d Unknown vspace type: %d ", __FILE_NAME__, __LINE__, type);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szName = pKey->szReference != nullptr ? "REFERENCE" : "SPACE";
    const char *szWanted = pKey->szReference != nullptr ? pKey->szReference : pKey->szSpacePath;
    if (szWanted == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZHASH *pSet = ZUVLCSzHashAlloc(1024);
    if (pSet == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    FILE *lock = nullptr;
    FILE *fp = ZUVOVirtualSpaceLayerOpen(&lock, "r");
    if (fp == nullptr) {
        ZUVLCSzHashFree(pSet);
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    int result = -1;
    int code = 0x0600;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    bool matched = false;
    while (!matched && (len = getline(&line, &cap, fp)) >= 0) {
        std::string_view value;
        if (!LayerLineValue(std::string_view(line, static_cast<size_t>(len)), &value)) {
            continue;
        }
        ZUVLCSzHashRemoveAll(pSet);
        std::string entry(value);
        if (ZUVOVirtualSpaceLayerEntryParse(entry.c_str(), &pSet, nullptr) != 0) {
            Log(LOG_ERR, "%s:%d failed to parse config entry: [%s] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                entry.c_str(), ZUVLC_ERR_ARGS);
            code = ZUVLC_ERR_CHILD;
            break;
        }
        const char *v = ZUVLCSzHashGetValue(pSet, szName);
        if (v == nullptr || std::strcmp(v, szWanted) != 0) {
            continue;
        }
        matched = true;
        const char *dev = LayerDevOf(pSet, szLayer);
        if (dev == nullptr) {
            code = ZUVLC_ERR_NOT_FOUND;
        } else if (std::strlen(dev) >= static_cast<size_t>(cbBuf)) {
            code = ZUVLC_ERR_BUFFER_TOO_SMALL;
        } else {
            std::strcpy(szBuf, dev);
            result = 0;
        }
    }
    std::free(line);
    ZUVOVirtualSpaceLayerClose(fp, &lock);
    ZUVLCSzHashFree(pSet);
    if (result != 0) {
        ZUVLC_ERR_SET(code);
    }
    return result;
}

// The space path (the SPACE value) of the layer line that has szDev as one of its values: a layer device,
// the space's own device or its reference. Returns 0 with it copied, -1 with 0x0D00, 0x0200, 0x8100 (the
// status file cannot be opened), 0x0100 (the path does not fit) or 0x0600 (no such line).
#include <cstring>
#include <string>

#include "storage/vspace/vspace_internal.h"
#include "zuvocore/szlist.h"

extern "C" int ZUVOVirtualSpaceLayerSpacePathGet(const char *szDev, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szDev == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZHASH *pSet = ZUVLCSzHashAlloc(1024);
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(1024);
    if (pSet == nullptr || pKeys == nullptr) {
        ZUVLCSzHashFree(pSet);
        ZUVLCSzListFree(pKeys);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    FILE *lock = nullptr;
    FILE *fp = ZUVOVirtualSpaceLayerOpen(&lock, "r");
    if (fp == nullptr) {
        ZUVLCSzHashFree(pSet);
        ZUVLCSzListFree(pKeys);
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    int result = -1;
    int code = 0x0600;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    while (result != 0 && code == 0x0600 && (len = getline(&line, &cap, fp)) >= 0) {
        std::string_view value;
        if (!LayerLineValue(std::string_view(line, static_cast<size_t>(len)), &value)) {
            continue;
        }
        ZUVLCSzHashRemoveAll(pSet);
        std::string entry(value);
        if (ZUVOVirtualSpaceLayerEntryParse(entry.c_str(), &pSet, nullptr) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to parse config entry: [%s] " ZUVLC_ERR_FMT,
                                __FILE_NAME__, __LINE__, entry.c_str(), ZUVLC_ERR_ARGS);
            continue;
        }
        const char *szSpace = ZUVLCSzHashGetValue(pSet, "SPACE");
        if (szSpace == nullptr) {
            continue;
        }
        pKeys = ZUVLCSzListRemoveAll(pKeys);
        int nKeys = ZUVLCSzHashEnumKey(pSet, &pKeys);
        for (int i = 0; i < nKeys; ++i) {
            const char *v = ZUVLCSzHashGetValue(pSet, ZUVLCSzListGet(pKeys, i));
            if (v == nullptr || std::strcmp(v, szDev) != 0) {
                continue;
            }
            if (std::strlen(szSpace) >= static_cast<size_t>(cbBuf)) {
                code = ZUVLC_ERR_BUFFER_TOO_SMALL;
            } else {
                std::strcpy(szBuf, szSpace);
                result = 0;
            }
            break;
        }
    }
    std::free(line);
    ZUVOVirtualSpaceLayerClose(fp, &lock);
    ZUVLCSzHashFree(pSet);
    ZUVLCSzListFree(pKeys);
    if (result != 0) {
        ZUVLC_ERR_SET(code);
    }
    return result;
}

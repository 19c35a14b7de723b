// The data-scrubbing flag file of a path: "/.scrubbing" followed by each part of the path after a "." (a
// first part "dev" left out), so "/dev/md2" gives "/.scrubbing.md2" and "/volume1" "/.scrubbing.volume1".
// Returns 0 with it in szBuf; -1 with 0x0D00 (NULL, no part) or 0x0100 (szBuf too small).
#include <cstring>
#include <memory>
#include <string>

#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDGenDataScrubbingFilePath(const char *szPath, char *szBuf, int cbBuf)
{
    if (szPath == nullptr || szBuf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *parts = ZUVLCSzListAlloc(512);
    if (parts == nullptr) {
        return -1;
    }
    std::unique_ptr<ZUVLSZLIST *, void (*)(ZUVLSZLIST **)> hold(&parts, [](ZUVLSZLIST **p) { ZUVLCSzListFree(*p); });
    if (ZUVLCStrTok(szPath, "/", &parts) <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string result = "/.scrubbing";
    for (int i = 0; i < parts->nItem; ++i) {
        const char *part = ZUVLCSzListGet(parts, i);
        if (i == 0 && std::strcmp(part, "dev") == 0) {
            continue;
        }
        result += ".";
        result += part;
    }
    // The terminating NUL needs its byte too.
    if (cbBuf <= 0 || static_cast<size_t>(cbBuf) <= result.size()) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::memcpy(szBuf, result.c_str(), result.size() + 1);
    return 0;
}

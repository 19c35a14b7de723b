#include <cstdlib>
#include <vector>

#include "shares/eastream/eastream_internal.h"

// Copies every attribute of the stream file fdSrc into the stream file fdDst (read lock on the source, write
// lock on the destination); attributes the destination has already are left alone, and a non-empty one
// counts as not copied. Both descriptors stay open. Returns 0 when every attribute was copied, else -1 minus
// the number not copied; -1 for a bad descriptor or a stream that does not open.
extern "C" int ZUVOEASWriteToFd(int fdSrc, int fdDst)
{
    using namespace zuvo::shares::eastream;
    if (fdSrc < 0 || fdDst < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOEASTREAM *src = ZUVOEASOpen(fdSrc, ZUVO_EAS_LOCK_READ);
    if (src == nullptr) {
        return -1;
    }
    ZUVOEASTREAM *dst = ZUVOEASOpen(fdDst, ZUVO_EAS_LOCK_WRITE);
    if (dst == nullptr) {
        ZUVOEASClose(src);
        return -1;
    }
    std::vector<unsigned char> value(1024);
    int failed = 0;
    for (int i = 0; i < AttrCount(src); ++i) {
        const ZUVOEASENTRY &e = src->pEntries[i];
        if (e.length > value.size()) {
            value.resize(e.length);
        }
        if (e.length > 0 && !ReadAt(fdSrc, value.data(), e.length, e.offset)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            ++failed;
            continue;
        }
        if (ZUVOEASWrite(dst, e.szName, value.data(), static_cast<int>(e.length), 0, 0) !=
            static_cast<int>(e.length)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            ++failed;
        }
    }
    ZUVOEASClose(dst);
    ZUVOEASClose(src);
    return failed == 0 ? 0 : -1 - failed;
}

#include <cstring>

#include "shares/eastream/eastream_internal.h"

using namespace zuvo::shares::eastream;

// Reads the header image of a non-empty stream file: the AppleDouble header with its two descriptors and the
// Finder information, then the attribute header, which a file whose Finder information is exactly 32 bytes
// long does not have yet (it reads as holding no attributes).
// Returns 0; -1 (0x0D00, 0x0A00 short, not two descriptors, no Finder information where it belongs, or an
// attribute header without its magic).
extern "C" int EASOpenFile(ZUVOEASTREAM *pStream)
{
    if (pStream == nullptr || pStream->fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ReadAt(pStream->fd, pStream->header, kFirstRead, 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    int fi = ZUVOEASGetFinderInfoIndex(pStream);
    if (fi < 0) {
        return -1;
    }
    // The Finder information is read as the header image's bytes 50 to 81, and every later field sits behind
    // it: a file that places it elsewhere or declares other descriptors is not one this code can rewrite.
    if (Get16(pStream->header + kDescCount) != 2 || DescOffset(pStream, fi) != kFinderInfo ||
        DescLength(pStream, fi) < ZUVO_EAS_FINDER_INFO_SIZE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (DescLength(pStream, fi) == ZUVO_EAS_FINDER_INFO_SIZE) {
        FillAttrHeader(pStream);
        return 0;
    }
    if (!ReadAt(pStream->fd, pStream->header + kFirstRead, ZUVO_EAS_HEADER_SIZE - kFirstRead, kFirstRead) ||
        Get32(pStream->header + kAttrMagic) != kAttrHeaderMagic) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return 0;
}

#include <cstdlib>
#include <cstring>

#include "shares/eastream/eastream_internal.h"

// Reorders the table so that attribute index comes last (or is removed with blRemove) and reads every value
// into pBuf in the new order: those before it, those after it, then (unless removed) its own. The file is
// not changed; the caller writes header, table and buffer. Returns 0; -1 (0x0D00, 0x0100 the buffer is
// smaller than the values, 0x0A00 a short read).
extern "C" int ZUVOEASUpdateEntry(ZUVOEASTREAM *pStream, int index, void *pBuf, int cbBuf, int blRemove)
{
    using namespace zuvo::shares::eastream;
    if (pStream == nullptr || pStream->fd < 0 || index < 0 || index >= AttrCount(pStream) || cbBuf < 0 ||
        (pBuf == nullptr && cbBuf > 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int count = AttrCount(pStream);
    ZUVOEASENTRY entry = pStream->pEntries[index];
    uint32_t dataStart = DataStart(pStream);
    uint32_t dataLength = DataLength(pStream);
    uint32_t need = blRemove ? dataLength - entry.length : dataLength;
    if (static_cast<uint32_t>(cbBuf) < need) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    bool moved = index != count - 1;
    if (moved) {
        for (int i = index; i < count - 1; ++i) {
            pStream->pEntries[i] = pStream->pEntries[i + 1];
            pStream->pEntries[i].offset -= entry.length;
        }
        pStream->pEntries[count - 1] = entry;
    }
    auto *out = static_cast<unsigned char *>(pBuf);
    uint32_t before = entry.offset - dataStart;
    uint32_t afterStart = entry.offset + entry.length;
    uint32_t after = dataStart + dataLength - afterStart;
    if ((before > 0 && !ReadAt(pStream->fd, out, before, dataStart)) ||
        (after > 0 && !ReadAt(pStream->fd, out + before, after, afterStart))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    ZUVOEASENTRY *last = &pStream->pEntries[count - 1];
    if (blRemove) {
        uint32_t size = EntrySize(entry.nameLen);
        for (int i = 0; i < count - 1; ++i) {
            pStream->pEntries[i].offset -= size;
        }
        SetAttrCount(pStream, count - 1);
        SetDataLength(pStream, dataLength - entry.length);
        SetDataStart(pStream, count > 1 ? pStream->pEntries[0].offset : ZUVO_EAS_HEADER_SIZE);
        std::free(last->szName);
        std::memset(last, 0, sizeof(*last));
        return 0;
    }
    if (entry.length > 0 && !ReadAt(pStream->fd, out + before + after, entry.length, entry.offset)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (moved) {
        const ZUVOEASENTRY &prev = pStream->pEntries[count - 2];
        last->offset = prev.offset + prev.length;
    }
    return 0;
}

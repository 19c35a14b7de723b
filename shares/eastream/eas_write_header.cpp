/*
 * Turns the header image and entry table held in memory into the front part of the stream file.
 * The descriptors are brought into a fixed order first, then their lengths and offsets are derived
 * from data start and data length, and the table follows in batches. ZUVOEASWrite moves the
 * resource fork before calling this, because the new descriptor already names the fork's new
 * place, and writes the values straight after it.
 */
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

namespace {

bool WriteAll(int fd, const unsigned char *p, size_t size, uint64_t offset)
{
    return ::pwrite(fd, p, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

} // namespace

// Writes the 120-byte header, with the Finder information as the first descriptor and the lengths and
// offsets that follow from data start and data length, then the entry table through a 1024-byte buffer.
// The file offset is left at data start. Returns 0; -1 (0x0D00, 0x0B00).
extern "C" int ZUVOEASWriteHeader(ZUVOEASTREAM *pStream)
{
    using namespace zuvo::shares::eastream;
    if (pStream == nullptr || pStream->fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int fi = ZUVOEASGetFinderInfoIndex(pStream);
    if (fi < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    unsigned char *h = pStream->header;
    if (fi == 1) {
        unsigned char first[12];
        std::memcpy(first, h + kDesc, 12);
        std::memcpy(h + kDesc, h + kDesc + 12, 12);
        std::memcpy(h + kDesc + 12, first, 12);
    }
    // The values end where the fork begins. One attribute with nameLen 3 and 10 value bytes has
    // data start 120 + 16 = 136, so end is 146 and the Finder descriptor at offset 50 gets length
    // 96.
    uint32_t end = DataStart(pStream) + DataLength(pStream);
    Put32(h + kDesc + 8, end - Get32(h + kDesc + 4));
    Put32(h + kTotalSize, end);
    Put32(h + kDesc + 16, end);
    if (!WriteAll(pStream->fd, h, ZUVO_EAS_HEADER_SIZE, 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    unsigned char buf[1024];
    size_t used = 0;
    uint64_t at = ZUVO_EAS_HEADER_SIZE;
    for (int i = 0; i < AttrCount(pStream); ++i) {
        const ZUVOEASENTRY &e = pStream->pEntries[i];
        size_t size = EntrySize(e.nameLen);
        // The largest entry, nameLen 255, takes 268 bytes, so an emptied buffer has room for it.
        if (used + size > sizeof(buf)) {
            if (!WriteAll(pStream->fd, buf, used, at)) {
                ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
                return -1;
            }
            at += used;
            used = 0;
        }
        unsigned char *p = buf + used;
        std::memset(p, 0, size);
        Put32(p, e.offset);
        Put32(p + 4, e.length);
        Put16(p + 8, e.flags);
        p[10] = e.nameLen;
        std::memcpy(p + kEntryFixed, e.szName, std::min<size_t>(std::strlen(e.szName) + 1, e.nameLen));
        used += size;
    }
    if (used > 0 && !WriteAll(pStream->fd, buf, used, at)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    // pwrite leaves the file offset alone, yet ZUVOEASWrite stores the values with a plain write,
    // which starts here.
    if (::lseek(pStream->fd, static_cast<off_t>(DataStart(pStream)), SEEK_SET) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

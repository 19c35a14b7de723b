#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

using namespace zuvo::shares::eastream;

namespace {

// The longest name whose length with its NUL still fits the entry's one-byte length field.
constexpr size_t kNameMax = 254;

struct Buffer {
    unsigned char *p = nullptr;
    ~Buffer() { std::free(p); }
};

} // namespace

// Writes cbData bytes into the value of attribute szName at byte position (zero bytes fill a gap), creating
// the attribute when it is absent. With flag 1 an existing value may be changed (it never becomes shorter);
// with flag 2 the attribute must exist. The values are rewritten as one buffer behind the header and table,
// after the resource fork was moved to its new place. Needs the write lock.
// Returns cbData; -1 (0x0D00, 0x0300 no write lock, 0x0200, 0x0A00, 0x0B00, 0x2A00; ENOENT or EEXIST alone);
// 0 with EEXIST for an existing attribute, no flag 1 and cbData 0.
extern "C" int ZUVOEASWrite(ZUVOEASTREAM *pStream, const char *szName, const void *pData, int cbData, int position,
                            int flags)
{
    if (pStream == nullptr || szName == nullptr || pStream->fd < 0 || (pData == nullptr && cbData != 0) ||
        cbData < 0 || position < 0 || std::strlen(szName) > kNameMax) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pStream->lockType != ZUVO_EAS_LOCK_WRITE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
        return -1;
    }
    uint32_t dataStart = DataStart(pStream);
    uint32_t dataLength = DataLength(pStream);
    uint64_t valueEnd = uint64_t{static_cast<uint32_t>(position)} + static_cast<uint32_t>(cbData);
    int index = ZUVOEASSearch(pStream, szName);
    if (index < 0 && ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND) {
        return -1;
    }
    Buffer buf;
    if (index < 0) {
        if ((flags & ZUVO_EAS_WRITE_EXISTING) != 0) {
            errno = ENOENT;
            return -1;
        }
        int count = AttrCount(pStream);
        unsigned nameLen = static_cast<unsigned>(std::strlen(szName) + 1);
        uint32_t size = EntrySize(nameLen);
        uint64_t newLength = uint64_t{dataLength} + valueEnd;
        if (newLength + dataStart + size > UINT32_MAX || count >= UINT16_MAX) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        if (count >= pStream->nAlloc && ZUVOEASAllocEntry(pStream, 0) != 0) {
            return -1;
        }
        char *name = strdup(szName);
        buf.p = static_cast<unsigned char *>(std::malloc(newLength > 0 ? newLength : 1));
        if (name == nullptr || buf.p == nullptr) {
            std::free(name);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (dataLength > 0 && !ReadAt(pStream->fd, buf.p, dataLength, dataStart)) {
            std::free(name);
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
        std::memset(buf.p + dataLength, 0, static_cast<size_t>(position));
        if (cbData > 0) {
            std::memcpy(buf.p + dataLength + position, pData, static_cast<size_t>(cbData));
        }
        if (count == 0) {
            dataStart = ZUVO_EAS_HEADER_SIZE;
        }
        for (int i = 0; i < count; ++i) {
            pStream->pEntries[i].offset += size;
        }
        ZUVOEASENTRY *e = &pStream->pEntries[count];
        e->offset = count == 0 ? size + ZUVO_EAS_HEADER_SIZE : dataStart + dataLength + size;
        e->length = static_cast<uint32_t>(valueEnd);
        e->flags = 0;
        e->nameLen = static_cast<uint8_t>(nameLen);
        e->szName = name;
        SetAttrCount(pStream, count + 1);
        SetDataStart(pStream, dataStart + size);
        SetDataLength(pStream, static_cast<uint32_t>(newLength));
    } else {
        if ((flags & ZUVO_EAS_WRITE_REPLACE) == 0) {
            errno = EEXIST;
            return cbData == 0 ? 0 : -1;
        }
        ZUVOEASENTRY *e = &pStream->pEntries[index];
        uint64_t grow = valueEnd > e->length ? valueEnd - e->length : 0;
        if (uint64_t{dataStart} + dataLength + grow > UINT32_MAX) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        buf.p = static_cast<unsigned char *>(std::malloc(uint64_t{dataLength} + grow > 0 ? dataLength + grow : 1));
        if (buf.p == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (ZUVOEASUpdateEntry(pStream, index, buf.p, static_cast<int>(dataLength), 0) != 0) {
            return -1;
        }
        e = &pStream->pEntries[AttrCount(pStream) - 1];
        if (grow > 0) {
            std::memset(buf.p + dataLength, 0, grow);
            e->length = static_cast<uint32_t>(valueEnd);
            dataLength += static_cast<uint32_t>(grow);
            SetDataLength(pStream, dataLength);
        }
        if (cbData > 0) {
            std::memcpy(buf.p + (e->offset - dataStart) + position, pData, static_cast<size_t>(cbData));
        }
    }
    uint32_t finderInfoEnd = 0;
    uint32_t forkLength = 0;
    if (EASFinderInfoPrepare(pStream, &finderInfoEnd, &forkLength) != 0 ||
        EASMoveRForkIfNeeded(pStream, DataStart(pStream) + DataLength(pStream), finderInfoEnd, forkLength) != 0 ||
        ZUVOEASWriteHeader(pStream) != 0) {
        return -1;
    }
    size_t total = DataLength(pStream);
    if (total > 0 && ::write(pStream->fd, buf.p, total) != static_cast<ssize_t>(total)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (ZUVOEASFlush(pStream) != 0) {
        return -1;
    }
    return cbData;
}

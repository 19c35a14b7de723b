#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "shares/eastream/eastream_internal.h"

using namespace zuvo::shares::eastream;

namespace {

// Reads the attribute table behind the header image. Stream files reach the appliance from clients and from
// removable disks, so the table is held against itself and the file before anything trusts it: the entries
// lie before data start, the values follow one another from data start in table order up to data length, and
// the values and the resource fork lie inside the Finder-information entry and the file respectively.
bool ReadTable(ZUVOEASTREAM *s, uint64_t fileSize)
{
    int count = AttrCount(s);
    if (ZUVOEASAllocEntry(s, count) != 0) {
        return false;
    }
    uint64_t at = ZUVO_EAS_HEADER_SIZE;
    uint64_t valueAt = DataStart(s);
    for (int i = 0; i < count; ++i) {
        unsigned char fixed[kEntryFixed];
        if (!ReadAt(s->fd, fixed, sizeof(fixed), at)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return false;
        }
        ZUVOEASENTRY *e = &s->pEntries[i];
        e->offset = Get32(fixed);
        e->length = Get32(fixed + 4);
        e->flags = Get16(fixed + 8);
        e->nameLen = fixed[10];
        if (e->nameLen == 0 || e->offset != valueAt) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return false;
        }
        e->szName = static_cast<char *>(std::calloc(e->nameLen + 1u, 1));
        if (e->szName == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return false;
        }
        if (!ReadAt(s->fd, e->szName, e->nameLen, at + kEntryFixed)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return false;
        }
        e->szName[e->nameLen - 1] = '\0';
        at += EntrySize(e->nameLen);
        valueAt += e->length;
    }
    uint64_t dataStart = DataStart(s);
    uint64_t end = dataStart + DataLength(s);
    int fi = ZUVOEASGetFinderInfoIndex(s);
    uint64_t fiEnd = uint64_t{DescOffset(s, fi)} + DescLength(s, fi);
    uint64_t forkEnd = uint64_t{DescOffset(s, 1 - fi)} + DescLength(s, 1 - fi);
    bool inFinderInfo = count == 0 ? DataLength(s) == 0 : end <= fiEnd;
    if (at > dataStart || valueAt != end || !inFinderInfo || fiEnd > fileSize || forkEnd > fileSize ||
        fiEnd + DescLength(s, 1 - fi) > fileSize) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return false;
    }
    return true;
}

ZUVOEASTREAM *Fail(ZUVOEASTREAM *s)
{
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    ZUVOEASClose(s);
    ZUVLCErrSetEx(code, file, line);
    return nullptr;
}

} // namespace

// Opens the EA stream file fd under a read (0) or write (1) record lock and reads its header and attribute
// table; an empty file gets the header of a new file in memory only. The handle, freed with ZUVOEASClose;
// NULL (0x0D00, 0x0200, 0x0400 lock refused, 0x0A00 short or not a stream file), the lock released.
extern "C" ZUVOEASTREAM *ZUVOEASOpen(int fd, int lockType)
{
    if (fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *s = static_cast<ZUVOEASTREAM *>(std::calloc(1, sizeof(ZUVOEASTREAM)));
    if (s == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    s->fd = fd;
    s->lockType = ZUVO_EAS_UNLOCK;
    if (ZUVOEASLockSet(s, lockType) != 0) {
        return Fail(s);
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return Fail(s);
    }
    if (size == 0) {
        FillNewHeader(s);
        if (ZUVOEASAllocEntry(s, 5) != 0) {
            return Fail(s);
        }
        return s;
    }
    if (EASOpenFile(s) != 0 || !ReadTable(s, static_cast<uint64_t>(size))) {
        return Fail(s);
    }
    return s;
}

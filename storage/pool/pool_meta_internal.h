// What the pool meta store's functions share: the fixed-width fields of the store, read and written field by
// field at the descriptor's position, and the scan over the live records that every operator makes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "storage/space/space_int.h"
#include "zuvocore/err.h"
#include "zuvostorage/pool.h"

namespace zuvo::storage::detail {

inline constexpr size_t kPoolField = ZUVO_POOL_META_FIELD_SIZE;
inline constexpr size_t kPoolTextMax = kPoolField - 1;

// True when a key or value fits its field with the terminating NUL; a longer one is refused, never cut.
inline bool PoolTextFits(const char *sz)
{
    return sz != nullptr && std::strlen(sz) <= kPoolTextMax;
}

// Writes text as one 1024-byte field, zero-padded. The caller has checked that it fits.
inline bool PoolFieldWrite(int fd, std::string_view text)
{
    char field[kPoolField] = {};
    std::memcpy(field, text.data(), text.size() < kPoolTextMax ? text.size() : kPoolTextMax);
    return SpaceBlockTransfer(fd, field, kPoolField, true) == static_cast<ssize_t>(kPoolField);
}

inline bool PoolU32Read(int fd, uint32_t *pValue)
{
    unsigned char b[4];
    if (SpaceBlockTransfer(fd, b, sizeof b, false) != 4) {
        return false;
    }
    *pValue = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
    return true;
}

inline bool PoolU32Write(int fd, uint32_t value)
{
    unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                          static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return SpaceBlockTransfer(fd, b, sizeof b, true) == 4;
}

// One record met by a scan.
struct PoolRecord {
    off_t pos; // where its key begins
    char key[kPoolField];
    char value[kPoolField];
};

inline constexpr size_t kPoolRecordSize = 2 * kPoolField;

// Copies one field of a record read in bulk. False for a field without its NUL (damage: the text has no end).
inline bool PoolFieldTake(const char *field, char (&out)[kPoolField])
{
    const void *nul = std::memchr(field, '\0', kPoolField);
    if (nul == nullptr) {
        return false;
    }
    std::memcpy(out, field, static_cast<const char *>(nul) - field + 1);
    return true;
}

// Reads the records from the descriptor's position, passing over free slots, until count live records were
// seen or visit returns true for one (free slots are shown to freeSlot first, when given). Returns 1 when
// visit stopped it, 0 when the live records ran out, -1 for a read that failed (logged with the store path).
// The descriptor is left just after the last record met, where a scan that read record by record would
// have left it.
//
// The records are read many at a time: a lookup walks on average half of a store of a thousand records, and
// two reads per record made every lookup of the map rebuild cost a thousand system calls.
template <typename Visit, typename FreeSlot>
int PoolScan(POOL_META_HANDLE *pHandle, PoolRecord &rec, const char *file, int line, Visit visit, FreeSlot freeSlot)
{
    constexpr size_t kChunkRecords = 64;
    off_t pos = lseek(pHandle->fd, 0, SEEK_CUR);
    auto failed = [&] {
        platform::Log(LOG_ERR, "%s:%d failed to read meta from %s ", file, line, pHandle->szPath);
        return -1;
    };
    if (pos < 0) {
        return failed();
    }
    auto settle = [&](int rc) { return lseek(pHandle->fd, pos, SEEK_SET) < 0 ? failed() : rc; };
    std::unique_ptr<char[]> chunk;
    size_t have = 0;
    size_t at = 0;
    uint32_t live = 0;
    while (live < pHandle->count) {
        if (at + kPoolRecordSize > have) {
            if (!chunk) {
                chunk.reset(new (std::nothrow) char[kChunkRecords * kPoolRecordSize]);
                if (!chunk) {
                    return failed();
                }
            }
            // Never more than the records still to be met, so the scan reads no further than before.
            size_t want = std::min<size_t>(kChunkRecords, pHandle->count - live) * kPoolRecordSize;
            // From pos itself: a chunk cut short by a failed read leaves the descriptor past a partial record.
            if (lseek(pHandle->fd, pos, SEEK_SET) < 0) {
                return failed();
            }
            ssize_t got = SpaceBlockTransfer(pHandle->fd, chunk.get(), want, false);
            if (got < static_cast<ssize_t>(kPoolRecordSize)) {
                return failed();
            }
            have = static_cast<size_t>(got) / kPoolRecordSize * kPoolRecordSize;
            at = 0;
        }
        rec.pos = pos;
        if (!PoolFieldTake(chunk.get() + at, rec.key) || !PoolFieldTake(chunk.get() + at + kPoolField, rec.value)) {
            return failed();
        }
        at += kPoolRecordSize;
        pos += static_cast<off_t>(kPoolRecordSize);
        if (std::strcmp(rec.key, ZUVO_POOL_META_DELETED_KEY) == 0) {
            freeSlot(rec);
            continue;
        }
        ++live;
        if (visit(rec)) {
            return settle(1);
        }
    }
    return settle(0);
}

template <typename Visit>
int PoolScan(POOL_META_HANDLE *pHandle, PoolRecord &rec, const char *file, int line, Visit visit)
{
    return PoolScan(pHandle, rec, file, line, visit, [](const PoolRecord &) {});
}

// The checks every operator makes of its handle.
inline bool PoolHandleOpen(const POOL_META_HANDLE *pHandle)
{
    return pHandle != nullptr && pHandle->fd >= 0;
}

inline void PoolBadParameter(const char *file, int line)
{
    ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, file, line);
}

// Writes prefix and text into the caller's buffer; false with an emptied buffer and 0x0100 when they do not
// fit (a cut name would name another volume).
inline bool PoolTextOutput(char *szBuf, int cbBuf, const char *szPrefix, const char *szText)
{
    int n = std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s%s", szPrefix, szText);
    if (n < 0 || n >= cbBuf) {
        szBuf[0] = '\0';
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return false;
    }
    return true;
}

// Copies a found key or value to the caller. 1; -1 with 0x0100 when it does not fit (never cut: a cut
// reference would name another space).
inline int PoolTextCopy(char *szBuf, int cbBuf, const char *szText, const char *file, int line)
{
    size_t n = std::strlen(szText);
    if (n >= static_cast<size_t>(cbBuf)) {
        ZUVLCErrSetEx(ZUVLC_ERR_BUFFER_TOO_SMALL, file, line);
        return -1;
    }
    std::memcpy(szBuf, szText, n + 1);
    return 1;
}

} // namespace zuvo::storage::detail

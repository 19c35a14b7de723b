// Shared internals of the cached databases: the value scrambler, the mapping of the access method's failures
// to error codes, and the copy into a caller's growable buffer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "zuvocore/bdb.h"
#include "zuvocore/str.h"

// Scrambles or unscrambles (the same pass does both) the bytes of pIn into pData, whose room is *pcbData
// bytes; *pcbData becomes pIn->size. 0; -1 when an argument is missing or the room is too small.
int ZUVLIBdbDbtEncode(const DBT *pIn, void *pData, size_t *pcbData);

namespace zuvo::core::bdb {

// A failed argument check of the database functions: the error record only, no log line.
#define ZUVLC_BDB_REQUIRE(cond, ret)                                                                                   \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);                                                                    \
            return ret;                                                                                                \
        }                                                                                                              \
    } while (0)

enum class Op { Get, Put, Del, Seq, Close, Sync };

// Logs a failed call of the access method ("db->get", ...) with errno and records its code for the place
// that found it.
inline void RecordDbFailure(Op op, const char *file, int line)
{
    const int err = errno;
    static const char *const kNames[] = {"db->get", "db->put", "db->del", "db->seq", "db->close", "db->sync"};
    zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d/%m, %s failed.", file, line, err, kNames[static_cast<int>(op)]);
    int code = 0;
    if (err == EIO) {
        code = ZUVLC_ERR_IO;
    } else if (err == EINTR) {
        code = ZUVLC_ERR_INTERRUPTED;
    } else if (err == ENOSPC && (op == Op::Put || op == Op::Del || op == Op::Close || op == Op::Sync)) {
        code = ZUVLC_ERR_NO_SPACE;
    } else if (err == EROFS && (op == Op::Close || op == Op::Sync)) {
        code = ZUVLC_ERR_READ_ONLY_FS;
    } else if (op == Op::Get || op == Op::Seq) {
        code = ZUVLC_ERR_DB_READ;
    } else if (op == Op::Put || op == Op::Sync) {
        code = ZUVLC_ERR_DB_WRITE;
    } else if (op == Op::Del) {
        code = ZUVLC_ERR_DB_DELETE;
    }
    if (code != 0) {
        ZUVLCErrSetEx(code, file, line);
    }
    errno = err;
}
#define ZUVLC_BDB_FAILED(op) zuvo::core::bdb::RecordDbFailure((op), __FILE_NAME__, __LINE__)

// Makes the caller's growable buffer hold at least cb bytes (one at least, so an empty record still gets a
// buffer). False when it could not grow (logged).
inline bool Reserve(void **ppBuf, size_t *pcbBuf, size_t cb, const char *file, int line)
{
    if (ZUVLCCheckAndRealloc(ppBuf, pcbBuf, cb > 0 ? cb : 1) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCCheckAndRealloc failed. zuvoerr=0x%04X", file, line, ZUVLCErrGet());
        return false;
    }
    return true;
}

// One step of the cursor in the direction of its type: the key and the value as the access method holds them,
// still scrambled, valid until its next call. 0; -1 with 0xB500 at the end, or the read's code (logged).
int CursorSeq(ZUVLBDB *pDb, DBT *pKey, DBT *pRaw);

// Unscrambles a value as the access method holds it into the caller's growable buffer. 0; -1.
int DecodeInto(const DBT &raw, void **ppData, size_t *pcbData);

// ZUVLCBdbSet for a key that must not be stored yet, scrambling into the caller's scratch room so that a
// writer of many records allocates once: 0 stored; 1 the key is stored already, nothing written and no code
// set; -1 with ZUVLCBdbSet's codes.
int SetNew(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData, std::vector<unsigned char> &scratch);

// Reads the value of a key into a new buffer: the shared step of the metadata getters.
int GetNew(ZUVLBDB *pDb, const void *key, int cbKey, void **ppData, size_t *pcbData);

// Reads a 4-byte metadata integer. 0; -1 (0x2000 when absent, 0x4000 when the record is not 4 bytes).
int GetInt32(ZUVLBDB *pDb, const char *key, int cbKey, int32_t *pValue);

} // namespace zuvo::core::bdb

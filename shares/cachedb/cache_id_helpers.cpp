// Helpers of the caches that hand out ids (users, groups): the next-id tag of a source file and the highest
// id of an ids file.
#include <charconv>
#include <cstring>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"
#include "shares/user/user_internal.h"

namespace zuvo::shares::cachedb {

// The number of the first complete tag (followed by '$'), if any. 0; -1 when the file cannot be read.
int TagNumber(const char *path, const char *kTag, long *pNumber, bool *pFound)
{
    const size_t cchTag = std::strlen(kTag);
    return user::ForEachSourceLine(path, true, [&](std::string &line, int) {
        const size_t hash = line.find('#');
        if (hash == std::string::npos || line.compare(hash, cchTag, kTag) != 0) {
            return user::Step::kNext;
        }
        const char *digits = line.c_str() + hash + cchTag;
        const char *end = digits;
        while (*end >= '0' && *end <= '9') {
            ++end;
        }
        long number = 0;
        auto [ptr, ec] = std::from_chars(digits, end, number);
        if (end == digits || ec != std::errc() || *end != '$') {
            return user::Step::kNext;
        }
        *pNumber = number;
        *pFound = true;
        return user::Step::kStop;
    });
}

bool HighestId(ZUVLBDB *pdbUid, uint32_t *pUid)
{
    if (ZUVLCBdbCursorSetType(pdbUid, ZUVLC_BDB_CURSOR_LAST) != 0) {
        return false;
    }
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    const int r = ZUVLCBdbCursorGet(pdbUid, 1, &key, &cbKey, &data, &cbData);
    zuvo::core::UniqueMalloc<void> keyHolder(key);
    zuvo::core::UniqueMalloc<void> dataHolder(data);
    ZUVLCBdbCursorSetType(pdbUid, ZUVLC_BDB_CURSOR_NEXT);
    if (r != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_READ);
        return false;
    }
    const char *text = static_cast<const char *>(key);
    if (cbKey != 17 || text[16] != '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return false;
    }
    auto [ptr, ec] = std::from_chars(text, text + 16, *pUid);
    if (ec != std::errc() || ptr != text + 16) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return false;
    }
    return true;
}

} // namespace zuvo::shares::cachedb

// Stores "#CURRENT_UID" in the ids file: the number of the "#$_@UID__INDEX@_$<n>$" tag of
// "/etc/zuvouser.conf" when it lies in 1024..5120, else the highest uid in the ids file. Returns 0; -1 with
// 0x0D00 (no ids file), 0x0900 (the file cannot be read), 0xB200, 0x4000 or 0xB300.
#include <charconv>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

// The number of the first complete tag (followed by '$'), if any. 0; -1 when the file cannot be read.
static int TagNumber(long *pNumber, bool *pFound)
{
    static const char kTag[] = "#$_@UID__INDEX@_$";
    return ForEachSourceLine(kUserConf, true, [&](std::string &line, int) {
        const size_t hash = line.find('#');
        if (hash == std::string::npos || line.compare(hash, sizeof kTag - 1, kTag) != 0) {
            return Step::kNext;
        }
        const char *digits = line.c_str() + hash + sizeof kTag - 1;
        const char *end = digits;
        while (*end >= '0' && *end <= '9') {
            ++end;
        }
        long number = 0;
        auto [ptr, ec] = std::from_chars(digits, end, number);
        if (end == digits || ec != std::errc() || *end != '$') {
            return Step::kNext;
        }
        *pNumber = number;
        *pFound = true;
        return Step::kStop;
    });
}

static bool HighestUid(ZUVLBDB *pdbUid, uint32_t *pUid)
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

int UserDBNextUidBuild(ZUVLBDB *pdbUid)
{
    if (pdbUid == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    long number = 0;
    bool found = false;
    // No "/etc/zuvouser.conf" yet means no tag: the highest uid counts.
    if (TagNumber(&number, &found) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    uint32_t current = 0;
    if (found && number >= 1024 && number <= 5120) {
        current = static_cast<uint32_t>(number);
    } else if (!HighestUid(pdbUid, &current)) {
        return -1;
    }
    if (ZUVLCBdbSet(pdbUid, kCurrentUid, sizeof kCurrentUid - 1, &current, sizeof current) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

// Removes repeated names (compared exactly) from a comma-separated list, in place; empty items go too. The
// names come back in the order the core's string hash enumerates them. Returns 0 for an empty list, 1
// after rewriting a non-empty one, -1 for NULL (0x0D00) or when the hash cannot be made (0x0200).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "core/szhash/szhash_internal.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
#include "zuvoshares/smbconf.h"

namespace {

// The items of a short list placed as the core's string hash of its first size places them: the same home
// slots, the next free slot on a collision, the slots taken in order. That holds while the hash neither grows
// its slots (fewer than a quarter free) nor its string area (the keys and their empty values filling it); false
// for a list beyond that, which takes the hash itself. No block, no key list: the order alone.
bool ShortListInHashOrder(std::string_view text, std::string &joined)
{
    constexpr uint32_t kSlots = ZUVLC_SZHASH_INITIAL_BUCKETS;
    constexpr size_t kMaxItems = kSlots * 3 / 4; // the fullest the first size stays
    constexpr size_t kArea = 1024;               // the string area the hash is made with
    std::string_view slots[kSlots];
    bool taken[kSlots] = {};
    size_t items = 0;
    size_t used = 0;
    char key[kArea];
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) {
            continue;
        }
        if (item.size() + 2 + used >= kArea) {
            return false;
        }
        std::memcpy(key, item.data(), item.size());
        key[item.size()] = '\0';
        uint32_t slot = zuvo::core::szhash::HomeSlot(key, kSlots);
        while (taken[slot] && slots[slot] != item) {
            slot = (slot + 1) % kSlots;
        }
        if (taken[slot]) {
            continue;
        }
        if (items == kMaxItems) {
            return false;
        }
        taken[slot] = true;
        slots[slot] = item;
        ++items;
        used += item.size() + 2;
    }
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (taken[i]) {
            joined.append(joined.empty() ? "" : ",").append(slots[i]);
        }
    }
    return true;
}

} // namespace

int RemoveSameUsers(char *szUserList)
{
    if (szUserList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d szUserList is NULL!!\n", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (szUserList[0] == '\0') {
        return 0;
    }
    std::string joined;
    if (ShortListInHashOrder(szUserList, joined)) {
        // Never longer than the list it came from: it fits in place.
        std::memcpy(szUserList, joined.c_str(), joined.size() + 1);
        return 1;
    }
    ZUVLSZHASH *hash = ZUVLCSzHashAlloc(1024);
    if (hash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    const std::string text(szUserList);
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = text.substr(start, comma - start);
        if (!item.empty() && ZUVLCSzHashSetValue(&hash, item.c_str(), "") < 0) {
            ZUVLCSzHashFree(hash);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        start = comma + 1;
    }
    ZUVLSZLIST *keys = ZUVLCSzListAlloc(1024);
    if (keys == nullptr || ZUVLCSzHashEnumKey(hash, &keys) < 0) {
        ZUVLCSzListFree(keys);
        ZUVLCSzHashFree(hash);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (int i = 0; i < keys->nItem; ++i) {
        joined += (i == 0 ? "" : ",");
        joined += ZUVLCSzListGet(keys, i);
    }
    ZUVLCSzListFree(keys);
    ZUVLCSzHashFree(hash);
    // Never longer than the list it came from: it fits in place.
    std::memcpy(szUserList, joined.c_str(), joined.size() + 1);
    return 1;
}

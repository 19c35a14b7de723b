// Shared internals of the advanced samba options: storing one option into the hash of smbinfo.conf.
#pragma once

#include <cstdio>

#include "core/internal.h"
#include "zuvocore/szhash.h"

namespace zuvo::services::domain {

// Stores key=value; false with 0x2A00 when the hash cannot take it.
inline bool StoreOption(ZUVLSZHASH **ppHash, const char *key, const char *value)
{
    if (ZUVLCSzHashSetValue(ppHash, key, value) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return false;
    }
    return true;
}

inline bool StoreFlag(ZUVLSZHASH **ppHash, const char *key, int flag)
{
    return StoreOption(ppHash, key, flag ? "yes" : "no");
}

inline bool StoreNumber(ZUVLSZHASH **ppHash, const char *key, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return StoreOption(ppHash, key, text);
}

} // namespace zuvo::services::domain

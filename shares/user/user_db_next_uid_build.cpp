// Stores "#CURRENT_UID" in the ids file: the number of the "#$_@UID__INDEX@_$<n>$" tag of
// "/etc/zuvouser.conf" when it lies in 1024..5120, else the highest uid in the ids file. Returns 0; -1 with
// 0x0D00 (no ids file), 0x0900 (the file cannot be read), 0xB200, 0x4000 or 0xB300.
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

int UserDBNextUidBuild(ZUVLBDB *pdbUid)
{
    if (pdbUid == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    long number = 0;
    bool found = false;
    // No "/etc/zuvouser.conf" yet means no tag: the highest uid counts.
    if (zuvo::shares::cachedb::TagNumber(kUserConf, "#$_@UID__INDEX@_$", &number, &found) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    uint32_t current = 0;
    if (found && number >= 1024 && number <= 5120) {
        current = static_cast<uint32_t>(number);
    } else if (!zuvo::shares::cachedb::HighestId(pdbUid, &current)) {
        return -1;
    }
    if (ZUVLCBdbSet(pdbUid, kCurrentUid, sizeof kCurrentUid - 1, &current, sizeof current) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

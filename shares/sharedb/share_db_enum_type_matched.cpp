// Tests a record against an enumeration type mask (1 to 0x307), bit by bit in the order USB, eSATA, local,
// locked, mounted. The volume tests read the record's own path rather than looking the share up again.
// Returns 0 when it matches; -1 when not or for bad arguments (0x0D00).
#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

int ZUVOShareDBEnumTypeMatched(const ZUVOSHARE *pShare, int mask)
{
    if (pShare == nullptr || mask < 1 || mask > ZUVO_SHARE_ENUM_ALL) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const bool usb = sharedb::PathIsUsbShare(pShare->szPath);
    const bool sata = sharedb::PathIsSataShare(pShare->szPath);
    const uint32_t status = pShare->flags & ZUVO_SHARE_ENC_MASK;
    if ((mask & ZUVO_SHARE_ENUM_USB) && usb) {
        return 0;
    }
    if ((mask & ZUVO_SHARE_ENUM_SATA) && sata) {
        return 0;
    }
    if ((mask & ZUVO_SHARE_ENUM_LOCAL) && !usb && !sata && !(pShare->flags & ZUVO_SHARE_ENC_MOUNTED)) {
        return 0;
    }
    if ((mask & ZUVO_SHARE_ENUM_ENC_LOCKED) && status == ZUVO_SHARE_ENC_LOCKED) {
        return 0;
    }
    if ((mask & ZUVO_SHARE_ENUM_ENC_MOUNTED) && status == ZUVO_SHARE_ENC_MOUNTED) {
        return 0;
    }
    return -1;
}

// Tells whether a share of this name belongs in the share map even on an internal volume: the USB and eSATA
// reserved names always, every name when the platform supports expansion units. The name's reserved kind is
// stored at pKind when given. Returns 1 or 0.
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/ebox.h"

int ShareIsReservedMapName(const char *szShareName, int *pKind)
{
    if (szShareName == nullptr) {
        return 0;
    }
    const int kind = ShareIsReservedName(szShareName);
    if (pKind != nullptr) {
        *pKind = kind;
    }
    if (kind > 0 && (kind & (ZUVO_SHARE_RESERVED_SATA | ZUVO_SHARE_RESERVED_USB)) != 0) {
        return 1;
    }
    return ZUVOEBoxIsSupported() ? 1 : 0;
}

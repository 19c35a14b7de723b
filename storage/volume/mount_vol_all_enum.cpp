// The mounted volumes of the kinds in a mask, as one chain: the internal volumes sorted by number, then the
// USB and then the eSATA volumes, each stage putting its volumes in front of what is there (so eSATA volumes
// come first). eSATA disks are looked at only when one is attached. With blFirstOnly the listing ends at the
// first volume found. Returns the chain, NULL when there is none or on failure.
#include "storage/fs/fs_enum_scope.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/volume.h"

extern "C" ZUVOVOLINFOLIST *ZUVOMountVolAllEnum(int blFirstOnly, int kindMask)
{
    if (kindMask == 0) {
        kindMask = ZUVO_VOLUME_INTERNAL;
    }
    zuvo::storage::detail::FsEnumScope scope;
    ZUVOVOLINFOLIST *pList = nullptr;
    if (kindMask & (ZUVO_VOLUME_INTERNAL | ZUVO_VOLUME_EUNIT)) {
        pList = ZUVOMountVolInfoEnum(blFirstOnly);
    }
    if (kindMask & ZUVO_VOLUME_USB) {
        pList = ZUVOMountVolUSBEnum(blFirstOnly, pList);
    }
    if ((kindMask & ZUVO_VOLUME_SATA) && !(blFirstOnly && pList != nullptr) && ZUVOSATADevEnum() > 0) {
        pList = ZUVOMountVolSATAEnum(blFirstOnly, pList);
    }
    return pList;
}

// Whether sector 16064 of a disk holds the marker that the backup tools write in front of the backup
// partition. Returns 0 when it does, -1 when not, when the sector cannot be read, or for NULL arguments.
#include <cstring>

#include "storage/esata/esata_internal.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVOUSBBkpMarkerCheck(const char *szDisk, void *pBuf)
{
    using namespace zuvo::storage::detail;
    if (szDisk == nullptr || pBuf == nullptr || ZUVOReadOneSectorFromDev(szDisk, kBkpMarkerSector, pBuf) != 0) {
        return -1;
    }
    // The marker with its NUL: the comparison never looks past the sector's 16th byte.
    return std::memcmp(pBuf, kBkpMarker, sizeof kBkpMarker) == 0 ? 0 : -1;
}

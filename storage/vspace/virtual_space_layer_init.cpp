// The layer set of a space without layers: emptied, then "REFERENCE" and "SPACE" of the space. Returns 0,
// or -1 with 0x0D00 for NULL arguments or a NULL set (0x0200 when the set cannot grow).
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerInit(const SPACE_INFO *pSpace, ZUVLSZHASH **ppSet)
{
    if (pSpace == nullptr || ppSet == nullptr || *ppSet == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLCSzHashRemoveAll(*ppSet);
    if (ZUVLCSzHashSetValue(ppSet, "REFERENCE", pSpace->szReference) < 0 ||
        ZUVLCSzHashSetValue(ppSet, "SPACE", pSpace->szPath) < 0) {
        return -1;
    }
    return 0;
}

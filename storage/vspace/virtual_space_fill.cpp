// Records a space's layer set: writes it under szUUID to the layer status file, fills the space's top and
// snapshot-origin devices and copies the top device (the one to mount) into the buffer. Returns 0; -1 with
// 0x0D00 for NULL arguments or a size of 0 or less, 0x8100 when the set could not be written, or when the
// devices could not be filled. A top device that cannot be copied is only logged.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceFill(const char *szUUID, ZUVLSZHASH *pSet, SPACE_INFO *pSpace, char *szBuf,
                                    int cbBuf)
{
    using zuvo::platform::Log;
    if (szUUID == nullptr || pSet == nullptr || pSpace == nullptr || szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVOVirtualSpaceLayerSet(szUUID, pSet) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    if (ZUVOVirtualSpaceDevFill(pSet, pSpace) != 0) {
        Log(LOG_ERR, "%s:%d Failed to fill virtual space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    if (ZUVOVirtualSpaceTopDevGet(pSet, szBuf, cbBuf) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get mount path of space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
    }
    return 0;
}

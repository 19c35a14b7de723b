// The value that follows a key among the tokens of a line of the kernel's USB device list ("Bus", "001",
// "Lev", "00", ...). Returns the item after the first item equal to szKey; NULL when it is absent or last.
#include "zuvostorage/usb.h"

extern "C" const char *UsbTokenValueGet(ZUVLSZLIST *pList, const char *szKey)
{
    if (pList == nullptr || szKey == nullptr) {
        return nullptr;
    }
    int idx = ZUVLCSzListFind(pList, szKey);
    if (idx < 0 || idx + 1 >= pList->nItem) {
        return nullptr;
    }
    return ZUVLCSzListGet(pList, idx + 1);
}

// The share that the front-panel copy button copies a USB disk (kind 1) or an SD card (kind 2) into, kept in
// "/etc/zuvoinfo.conf" ("usbcopyfolder", "sdcopyfolder"); the default is the share "public". The
// hardware-event daemon tolvd, which does the copy, is told of every change by a signal.
#pragma once

#include "zuvoshares/share.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_COPY_DEST_USB = 1,
    ZUVO_COPY_DEST_SD = 2,
};

// Makes pShare's name (NULL: none) the destination of kind and tells tolvd whether the waiting device fits.
// 0; -1.
int USBCopySetDestFolder(int kind, const ZUVOSHARE *pShare);
// Writes the destination of kind, first repaired to the default when it is missing or names a share that
// no longer exists. 0; -1 (0x0D00 for bad arguments).
int USBCopyGetDestFolder(int kind, char *szBuf, int cbBuf);
// Called when the share szShareName is deleted while szCurrent is the destination of kind: 1 the
// destination was reset, 0 it names another share, -1 failure.
int USBCopyResetShareFolder(int kind, const char *szShareName, const char *szCurrent);
// Sets the destination of kind to "public" when that share exists, else clears it. 0; -1.
int USBCopySetUsbCopyFolderToDefault(int kind);
// 1 when the default share exists (its stored name written to szBuf), 0 when it does not, -1 on failure.
int CheckUsbDefaultFolderExist(int kind, char *szBuf, int cbBuf);

#ifdef __cplusplus
}
#endif

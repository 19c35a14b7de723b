// The public reads of shares, each under the smb lock taken shared (5 seconds, without waiting on a
// change), and the share map "/usr/zuvo/etc/share_right.map", which remembers the shares of removable disks
// (and, with expansion units, every share) under a stable identifier.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvoshares/share.h"
#include "zuvoshares/sharedb.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_SHARE_MAP_PATH "/usr/zuvo/etc/share_right.map"

// Attribute types of ZUVOShareGetByAttrStr.
enum {
    ZUVO_SHARE_ATTR_PATH = 1, // the share whose path is the text or its leading part up to a '/'
};

// The share of that name (case ignored) in the caller's block (NULL or reused), freed with ZUVOShareFree
// also after a failure. 0; -1 (0x0D00, 0x0400 lock, 0x0900 cache, 0x1400 absent).
int ZUVOShareGet(const char *szShareName, ZUVOSHARE **ppShare);
// Writes the share's path. 0; -1 (0x0D00, 0x0100 it does not fit, or the lookup's code).
int ZUVOSharePathGet(const char *szShareName, char *szPath, int cbPath);
// Pushes the names of the shares that match the type mask (0x307 every share). The number pushed; -1.
int ZUVOShareEnum(ZUVLSZLIST **ppList, int mask);
// The filter of ZUVOShareEnum: the type test of the record against the mask carried in pArg.
int ShareEnumCallback(const ZUVOSHAREDB_ENUM_OPS *pOps, const ZUVOSHARE *pShare, void *pArg);
// Writes the root of the volume that holds the path ("/volume1", "/volumeUSB1/usbshare1-1"). 0; -1
// (0x0D00, 0xBE00 on no volume, 0x0100 it does not fit).
int ZUVOShareNamePathGet(const char *szSharePath, char *szVolPath, int sizeVolPath);
// 1 a directory, 0 absent or no directory, -1 stat failed otherwise or a bad path (0x0D00).
int ZUVOShareCheckFolderState(const char *szPath);
// The share found by the attribute, in the caller's block (freed also after a failure). 0; -1.
int ZUVOShareGetByAttrStr(const char *szShareAttr, int attrType, ZUVOSHARE **ppShare);
// The walk behind it over an open cache. 0 found; -1 (0x1400 none, 0x0D00).
int ZUVOShareDBGetByAttrStr(ZUVOSHAREDB *pShareDb, const char *szShareAttr, int attrType, ZUVOSHARE **ppShare);
// 1 when the path lies in the recycle bin of the share that holds it, else 0.
int ZUVOShareIsShareRecycle(const char *szPath);
// 1 when the share is the root of a USB volume, else 0.
int ShareIsOnUsbVolume(const char *szShareName);
// 1 when the share lies on an eSATA volume, else 0.
int ShareIsOnSataVolume(const char *szShareName);
// 1 when a share of that name belongs in the share map even on an internal volume; its reserved kind is
// stored at pKind when given.
int ShareIsReservedMapName(const char *szShareName, int *pKind);
// Records a share in the share map after its smb.conf section was written: szShareName is the name the
// share had before, pShare the new record (or NULL), szGuid the identifier storage knows (or NULL). 0; -1.
int ZUVOShareMapSet(const char *szShareName, const ZUVOSHARE *pShare, const char *szGuid);
// Finds a share through the map by name or identifier: -1 failure, 0 not in the map, 1 found (the record
// built from the map at *ppShare), 2 found while a share of that name also exists (0x1300 recorded).
int ZUVOShareMapGet(const char *szKey, ZUVOSHARE **ppShare);

#ifdef __cplusplus
}
#endif

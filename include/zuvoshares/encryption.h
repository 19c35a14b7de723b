// Encrypted shares: the request of the share encryption actions and the lower folder that holds a share's
// encrypted files, beside the share folder ("/volume1/docs" keeps them in "/volume1/@docs@").
#pragma once

#include <stdint.h>

#include "zuvoshares/share.h"

#ifdef __cplusplus
extern "C" {
#endif

// The caller's request of an encryption action, cleared to zero before it is filled.
typedef struct _tag_ZUVOSHAREENC {
    char szName[492];     // share name
    char szKeyFile[4095]; // key-file path; filled in by the actions that need it when empty
    char szEncPath[4095]; // lower-folder path; filled in by ZUVOShareEncryptionPathGet when empty
    char szKey[64];       // the key (a text)
    int16_t lenEncKey;    // key size in bytes for the mount: 16, any other value means 32
    int32_t mode;         // key-file form of the key-file actions
    ZUVOSHARE *pShare;    // the share record
} ZUVOSHAREENC;

// Fills szEncPath with the lower folder of pShare's path ("<parent>/@<last component>@") unless it holds
// one already. 0; -1 without a record (no code) or for a path without '/' (logged).
int ZUVOShareEncryptionPathGet(ZUVOSHAREENC *pEnc);

#ifdef __cplusplus
}
#endif

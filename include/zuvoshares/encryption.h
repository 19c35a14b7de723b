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

// Actions of ZUVOShareEncryptionAction.
enum {
    ZUVO_SHARE_ENC_LOCK = 1,          // unmount and forget the key; status 3
    ZUVO_SHARE_ENC_MOUNT = 2,         // check the key and mount the lower folder; status 2
    ZUVO_SHARE_ENC_KEY_WRAP = 3,      // write the key file (or the export file) in the request's mode
    ZUVO_SHARE_ENC_KEY_VERIFY = 4,    // check the key against the key file, or recover it
    ZUVO_SHARE_ENC_KEY_EXPORT = 5,    // send the export file to standard output
    ZUVO_SHARE_ENC_PATH_GET = 6,      // ZUVOShareEncryptionPathGet
    ZUVO_SHARE_ENC_KEY_REWRAP = 7,    // move the key file to the new name szName
    ZUVO_SHARE_ENC_KEY_REMOVE = 8,    // take the encryption away, keeping the files
    ZUVO_SHARE_ENC_DATA_REMOVE = 9,   // take the encryption away with the share's data
};

// Key-file forms (mode) of the wrap and verify actions.
enum {
    ZUVO_SHARE_ENC_MODE_BY_SHARE = 1, // verify only: 2 for a share mounted at start-up (flag 0x4), else 3
    ZUVO_SHARE_ENC_MODE_KEY = 2,      // the key itself, under the share's wrapping passphrase
    ZUVO_SHARE_ENC_MODE_CHECK = 3,    // the MD5-crypt check value of the key
    ZUVO_SHARE_ENC_MODE_RECOVER = 4,  // verify: recover the wrapped value; wrap: turn a mode-2 file into mode 3
    ZUVO_SHARE_ENC_MODE_EXPORT = 5,   // exported key file, under the salt-only passphrase
};

// Error codes of the encryption actions.
enum {
    ZUVO_ERR_SHARE_ENC_KEY_MISMATCH = 0xA800, // the key does not match, or the unwrap tool gave no value
    ZUVO_ERR_SHARE_ENC_NO_KEY_FILE = 0xA900,  // the key file to recover from does not exist
};

// Runs one action on the share of the request. Actions 1 and 2 run the "share_encryption_action" plug-ins
// of module "share" before and after. 0; -1 with the error record set (0x0D00, 0x8000 unknown action, ...).
int ZUVOShareEncryptionAction(int action, ZUVOSHAREENC *pEnc);

// Fills szEncPath with the lower folder of pShare's path ("<parent>/@<last component>@") unless it holds
// one already. 0; -1 without a record (no code) or for a path without '/' (logged).
int ZUVOShareEncryptionPathGet(ZUVOSHAREENC *pEnc);

#ifdef __cplusplus
}
#endif

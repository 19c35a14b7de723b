// Error codes of the shares-and-accounts library, in the error record's space beside the core's codes.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_ERR_SOURCE_MISSING = 0x0600,  // a cache's source file does not exist
    ZUVO_ERR_SHARE_NAME = 0x1200,      // not a valid share name
    ZUVO_ERR_SHARE_EXISTS = 0x1300,    // a share of that name exists already
    ZUVO_ERR_SHARE_NOT_FOUND = 0x1400, // no share of that name
    ZUVO_ERR_GROUP_NOT_FOUND = 0x1800, // no group of that name
    ZUVO_ERR_USER_NAME_EMPTY = 0x1A00, // an account line with an empty name
    ZUVO_ERR_USER_NOT_FOUND = 0x1D00,  // no user of that name
    ZUVO_ERR_SHARE_PATH = 0x9A00,      // a share path that is not absolute
    ZUVO_ERR_SHARE_TYPE = 0xB600,      // an access type with none of its bits
    ZUVO_ERR_NOT_VOLUME_PATH = 0xBE00, // a path that lies on no volume
};

#ifdef __cplusplus
}
#endif

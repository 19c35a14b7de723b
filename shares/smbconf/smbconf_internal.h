// Shared internals of the smb.conf share sections: the keys of the flag bits, which the reader and the
// writer must agree on.
#pragma once

#include <cstdint>

#include "zuvoshares/share.h"

namespace zuvo::shares::smbconf {

struct FlagKey {
    const char *key;
    uint32_t bit;
};

// In the order the writer puts them.
inline constexpr FlagKey kFlagKeys[] = {{"fileindex", ZUVO_SHARE_FILEINDEX},
                                        {"mediaindex", ZUVO_SHARE_MEDIAINDEX},
                                        {"edit zuvoacl", ZUVO_SHARE_EDIT_ACL},
                                        {"enable recycle bin", ZUVO_SHARE_RECYCLE},
                                        {"recycle bin admin only", ZUVO_SHARE_RECYCLE_ADMIN},
                                        {"hide unreadable", ZUVO_SHARE_HIDE_UNREADABLE}};
inline constexpr FlagKey kFtpKeys[] = {{"ftp disable list", 1}, {"ftp disable modify", 2}, {"ftp disable download", 4}};

} // namespace zuvo::shares::smbconf

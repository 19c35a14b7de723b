// Shared internals of the smb.conf share sections: the keys of the flag bits, which the reader and the
// writer must agree on, and the reader over caches the caller holds open.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "shares/user/user_internal.h"
#include "zuvocore/szhash.h"
#include "zuvoshares/group.h"
#include "zuvoshares/share.h"
#include "zuvoshares/user.h"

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

// What reading a share section needs besides the section: the domain state of its user lists and the model's
// support of USB volumes. A reader of many sections at once keeps one for the whole file, so that each is
// read once, with the first section that needs it.
struct SectionReadState {
    user::ListDomainState lists;
    int usbVolumes = -1; // "support_usb_volume" of the model: 1 or 0; -1 not read yet
};

// Forgets the section texts that the dumps of this process keep for the next one: the next dump formats every
// section from its record.
void DumpMemoForget();

// The keys a share record is read from, by their slots in ConfValues.
enum ConfKey : int {
    kForbidden,
    kInvalidUsers,
    kWriteList,
    kReadList,
    kGuestOk,
    kWriteable,
    kBrowseable,
    kEncryption,
    kAutodecrypt,
    kLenEncKey,
    kComment,
    kPath,
    kFlagKeysAt, // kFlagKeys in their order
    kFtpKeysAt = kFlagKeysAt + static_cast<int>(std::size(kFlagKeys)),
    kConfKeys = kFtpKeysAt + static_cast<int>(std::size(kFtpKeys)),
};

// The values of a section's keys that its share record is read from, NULL for a key it does not set.
using ConfValues = std::array<const char *, kConfKeys>;

// The slot of a key, or -1 for a key the record is not read from.
int ConfSlot(std::string_view key);

// The values as a string hash of the section's pairs holds them.
void ConfValuesFromHash(const ZUVLSZHASH *pHash, ConfValues &values);

// A share record read from a section: a template whose strings are the section's values and the lists.
struct ConfRecord {
    ZUVOSHARE tmpl{};
    std::string lists[3]; // canonical: denied, write, read
};

// Reads the values of a share section into the record, as ShareAllocFromConf reads them before its record
// is made of the template (which no check has passed yet).
void ReadFromConf(const char *szName, const ConfValues &values, ZUVOGROUPDB *groups, ZUVOUSERDB *users,
                  SectionReadState &state, ConfRecord &record);

// ShareAllocFromConf with the group and user caches open already, for readers of many sections at once.
ZUVOSHARE *AllocFromConf(const char *szName, const ZUVLSZHASH *pHash, ZUVOGROUPDB *groups, ZUVOUSERDB *users,
                         SectionReadState &state);

} // namespace zuvo::shares::smbconf

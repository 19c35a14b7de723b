// Reads one share section of smb.conf (its key/value pairs) into a new share record: the lists in canonical
// form, the access type, listing, encryption, flag bits and FTP bits. Returns the record (freed with
// ZUVOShareFree) or NULL (0x0D00, 0x0900 a cache cannot be opened, or the code of ZUVOShareAlloc).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "shares/share/share_internal.h"
#include "shares/smbconf/smbconf_internal.h"
#include "zuvocore/info.h"
#include "zuvoshares/group.h"
#include "zuvoshares/smbconf.h"
#include "zuvoshares/user.h"

namespace {

const char *Get(const ZUVLSZHASH *hash, const char *key)
{
    return ZUVLCSzHashGetValue(hash, key);
}

// Whether the canonical list holds the item "@users" (the group of all local users) as a whole item.
bool HoldsAllUsers(const std::string &list)
{
    // Items are compared whole and case-sensitively: in "bob,@users2" neither item equals
    // "@users", so the result is false. An empty list counts as one empty item and also gives
    // false.
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        if (list.compare(start, comma == std::string::npos ? std::string::npos : comma - start, "@users") == 0) {
            return true;
        }
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

} // namespace

// Opens both account caches for this one section and closes them on every path. To read many
// sections, AllocFromConf takes handles and a state that the caller keeps.
ZUVOSHARE *ShareAllocFromConf(const char *szName, const ZUVLSZHASH *pHash)
{
    if (szName == nullptr || pHash == nullptr || pHash->nItems <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    ZUVOGROUPDB *groups = ZUVOGroupDBOpen();
    if (groups == nullptr) {
        // Replaces whatever code the opener left, so either cache failing to open reports the same
        // code.
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return nullptr;
    }
    ZUVOUSERDB *users = ZUVOUserDBOpen();
    if (users == nullptr) {
        ZUVOGroupDBClose(groups);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return nullptr;
    }
    zuvo::shares::smbconf::SectionReadState state;
    ZUVOSHARE *share = zuvo::shares::smbconf::AllocFromConf(szName, pHash, groups, users, state);
    ZUVOUserDBClose(users);
    ZUVOGroupDBClose(groups);
    return share;
}

namespace zuvo::shares::smbconf {

namespace {

// The keys of the slots of ConfValues before the flag keys, in the order of ConfKey.
constexpr std::string_view kNamedKeys[kFlagKeysAt] = {"forbidden",   "invalid users", "write list", "read list",
                                                      "guest ok",    "writeable",     "browseable", "encryption",
                                                      "autodecrypt", "lenEncKey",     "comment",    "path"};

// The keys of the slots of ConfValues.
constexpr std::array<std::string_view, kConfKeys> kConfKeyNames = [] {
    // A key's slot is its index here. ReadFromConf reaches the flag and FTP values through the
    // same offsets, so the tables, the offsets and ConfKey have to change together.
    std::array<std::string_view, kConfKeys> names{};
    for (size_t i = 0; i < std::size(kNamedKeys); ++i) {
        names[i] = kNamedKeys[i];
    }
    for (size_t i = 0; i < std::size(kFlagKeys); ++i) {
        names[kFlagKeysAt + i] = kFlagKeys[i].key;
    }
    for (size_t i = 0; i < std::size(kFtpKeys); ++i) {
        names[kFtpKeysAt + i] = kFtpKeys[i].key;
    }
    return names;
}();

// An absent key matches nothing, and the comparison is exact: "Yes" is not "yes".
bool Is(const char *v, const char *value)
{
    return v != nullptr && std::strcmp(v, value) == 0;
}

} // namespace

int ConfSlot(std::string_view key)
{
    // Every pair of every section is looked up here, so only the keys of the same length are compared.
    constexpr size_t kLongest = 22;
    // Both bounds are enforced while compiling: a key name over 22 characters, or a seventh of one
    // length, would index past an array in the constant initializer and not build.
    constexpr size_t kMostOfALength = 6;
    static constexpr auto kByLength = [] {
        std::array<std::array<int8_t, kMostOfALength>, kLongest + 1> slots{};
        for (auto &of : slots) {
            of.fill(-1);
        }
        for (int i = 0; i < kConfKeys; ++i) {
            auto &of = slots[kConfKeyNames[static_cast<size_t>(i)].size()];
            size_t n = 0;
            while (of[n] >= 0) {
                ++n;
            }
            of[n] = static_cast<int8_t>(i);
        }
        return slots;
    }();
    // Has to come before the table is indexed by length.
    if (key.size() > kLongest) {
        return -1;
    }
    // Slots fill each row from the front, so the first -1 ends it. For "writeable" (9 characters)
    // the row begins 0, 5, 9: "forbidden" differs, then slot 5 matches. Equal lengths keep memcmp
    // within both texts, and the key needs no NUL.
    for (const int8_t slot : kByLength[key.size()]) {
        if (slot < 0) {
            break;
        }
        if (std::memcmp(kConfKeyNames[static_cast<size_t>(slot)].data(), key.data(), key.size()) == 0) {
            return slot;
        }
    }
    return -1;
}

void ConfValuesFromHash(const ZUVLSZHASH *pHash, ConfValues &values)
{
    for (int i = 0; i < kConfKeys; ++i) {
        // The lookup takes a C string, so each name must be a view of a whole NUL-terminated text,
        // not a part of a longer one.
        values[static_cast<size_t>(i)] = Get(pHash, kConfKeyNames[static_cast<size_t>(i)].data());
    }
}

// Fills record.tmpl with borrowed pointers: to szName, to the strings behind values and to
// record.lists. All of them must stay alive and unmoved while the template is in use.
void ReadFromConf(const char *szName, const ConfValues &values, ZUVOGROUPDB *groups, ZUVOUSERDB *users,
                  SectionReadState &state, ConfRecord &record)
{
    // ZUVOShareDBDump writes a blocked share's real list under "forbidden" and
    // "nobody,@users,nobody" under "invalid users". Preferring the first recovers the real list;
    // the second would turn the type into no access.
    const char *denied = values[kForbidden] != nullptr ? values[kForbidden] : values[kInvalidUsers];
    const char *raw[3] = {denied, values[kWriteList], values[kReadList]};
    std::string *lists = record.lists;
    for (int i = 0; i < 3; ++i) {
        // A reused record may still hold another section's items, and an absent key must leave its
        // list empty.
        lists[i].clear();
        // smb.conf quotes a list item that holds a blank; the account lookup wants the bare name.
        if (raw[i] != nullptr &&
            user::ExpandUserListTextInto(raw[i], true, groups, users, state.lists, lists[i]) != 0) {
            // A failed expansion does not fail the section; reading goes on with what the list
            // holds.
            zuvo::platform::Log(LOG_NOTICE, "%s:%d ZUVOUserGetValidUserList2 error. sz[%d]=[%s]", __FILE_NAME__,
                                __LINE__, i, raw[i]);
        }
    }

    static const int kTypeOfList[3] = {ZUVO_SHARE_TYPE_NONE, ZUVO_SHARE_TYPE_READ_WRITE, ZUVO_SHARE_TYPE_READ};
    int fType = -1;
    // The first list holding "@users" decides, in the order deny, write, read: with it in both the
    // write and read lists, the type is read-write.
    for (int i = 0; i < 3 && fType < 0; ++i) {
        if (HoldsAllUsers(lists[i])) {
            fType = kTypeOfList[i];
        }
    }
    if (fType < 0) {
        const char *guest = values[kGuestOk];
        const char *writeable = values[kWriteable];
        fType = ShareFTypeGetFromConf(guest, writeable);
        if (fType < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d unknown error!! guest ok = %s, writeable = %s", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet(), guest != nullptr ? guest : "NULL",
                                writeable != nullptr ? writeable : "NULL");
            // Settings that give no type fall back to read-only access.
            fType = ZUVO_SHARE_TYPE_READ;
        }
    }

    ZUVOSHARE &share = record.tmpl;
    share = ZUVOSHARE{};
    share.fBrowseable = Is(values[kBrowseable], "no") ? 0 : 1;
    // A negative value means not asked yet; the answer stays in state, so sections sharing it ask
    // once.
    if (state.usbVolumes < 0) {
        state.usbVolumes = ZUVLCConfSupportCheck("support_usb_volume") == 1 ? 1 : 0;
    }
    uint32_t flags = zuvo::shares::share::DefaultFlags(szName, state.usbVolumes == 1);
    share.lenEncKey = 32;
    if (!(flags & ZUVO_SHARE_SERVICE) && values[kEncryption] != nullptr) {
        static const struct {
            const char *value;
            uint32_t status;
            int browseable;
        } kForms[] = {{"yes", ZUVO_SHARE_ENC_MOUNTED, 1},
                      {"hide", ZUVO_SHARE_ENC_MOUNTED, 0},
                      {"show", ZUVO_SHARE_ENC_LOCKED, 1},
                      {"no", ZUVO_SHARE_ENC_LOCKED, 0}};
        // The encryption value overrides "browseable". The dump writes a listed locked share as
        // browseable=no with encryption=show, which reads back as listed and locked. Here "no"
        // means locked and unlisted, not unencrypted; an unknown value adds no status.
        for (const auto &form : kForms) {
            if (Is(values[kEncryption], form.value)) {
                flags |= form.status;
                share.fBrowseable = form.browseable;
            }
        }
        if (Is(values[kAutodecrypt], "yes")) {
            flags |= ZUVO_SHARE_AUTODECRYPT;
        }
        share.lenEncKey = Is(values[kLenEncKey], "16") ? 16 : 32;
    }
    // Only "yes" has an effect: "no" does not clear a bit that DefaultFlags has set.
    for (size_t i = 0; i < std::size(kFlagKeys); ++i) {
        if (Is(values[kFlagKeysAt + i], "yes")) {
            flags |= kFlagKeys[i].bit;
        }
    }
    for (size_t i = 0; i < std::size(kFtpKeys); ++i) {
        if (Is(values[kFtpKeysAt + i], "yes")) {
            share.ftpFlags |= static_cast<int>(kFtpKeys[i].bit);
        }
    }
    share.szName = const_cast<char *>(szName);
    share.szComment = const_cast<char *>(values[kComment]);
    share.szPath = const_cast<char *>(values[kPath]);
    // Taken once the lists are final, since a later change to one could move its buffer.
    share.szInvalidUsers = lists[0].data();
    share.szWriteList = lists[1].data();
    share.szReadList = lists[2].data();
    share.fType = fType;
    // Masked last, so neither the defaults nor a flag key can bring the blocked bit into the
    // record.
    share.flags = flags & ~static_cast<uint32_t>(ZUVO_SHARE_BLOCKED);
}

ZUVOSHARE *AllocFromConf(const char *szName, const ZUVLSZHASH *pHash, ZUVOGROUPDB *groups, ZUVOUSERDB *users,
                         SectionReadState &state)
{
    if (szName == nullptr || pHash == nullptr || pHash->nItems <= 0 || groups == nullptr || users == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    ConfValues values;
    ConfValuesFromHash(pHash, values);
    // Must outlive the ZUVOShareAlloc call, because the template points into its lists.
    ConfRecord record;
    ReadFromConf(szName, values, groups, users, state, record);
    return ZUVOShareAlloc(&record.tmpl);
}

} // namespace zuvo::shares::smbconf

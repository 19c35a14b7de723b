// Reads one share section of smb.conf (its key/value pairs) into a new share record: the lists in canonical
// form, the access type, listing, encryption, flag bits and FTP bits. Returns the record (freed with
// ZUVOShareFree) or NULL (0x0D00, 0x0900 a cache cannot be opened, or the code of ZUVOShareAlloc).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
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

bool Is(const ZUVLSZHASH *hash, const char *key, const char *value)
{
    const char *v = Get(hash, key);
    return v != nullptr && std::strcmp(v, value) == 0;
}

// Whether the canonical list holds the item "@users" (the group of all local users) as a whole item.
bool HoldsAllUsers(const std::string &list)
{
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

ZUVOSHARE *ShareAllocFromConf(const char *szName, const ZUVLSZHASH *pHash)
{
    if (szName == nullptr || pHash == nullptr || pHash->nItems <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    ZUVOGROUPDB *groups = ZUVOGroupDBOpen();
    if (groups == nullptr) {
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

namespace {

// smb.conf quotes a list item that holds a blank; the account lookup wants the bare name.
std::string UnquotedItems(const char *list)
{
    const std::string text = list;
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        std::string item = text.substr(start, comma - start);
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
            item = item.substr(1, item.size() - 2);
        }
        out += (start > 0 ? "," : "") + item;
        start = comma + 1;
    }
    return out;
}

} // namespace

namespace zuvo::shares::smbconf {

ZUVOSHARE *AllocFromConf(const char *szName, const ZUVLSZHASH *pHash, ZUVOGROUPDB *groups, ZUVOUSERDB *users,
                         SectionReadState &state)
{
    if (szName == nullptr || pHash == nullptr || pHash->nItems <= 0 || groups == nullptr || users == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *denied = Get(pHash, "forbidden") != nullptr ? Get(pHash, "forbidden") : Get(pHash, "invalid users");
    const char *raw[3] = {denied, Get(pHash, "write list"), Get(pHash, "read list")};
    std::string lists[3];
    for (int i = 0; i < 3; ++i) {
        if (raw[i] == nullptr) {
            continue;
        }
        const std::string unquoted = UnquotedItems(raw[i]);
        char *out = nullptr;
        size_t cb = 0;
        if (user::ExpandUserListText(unquoted.c_str(), &out, &cb, groups, users, state.lists) != 0) {
            zuvo::platform::Log(LOG_NOTICE, "%s:%d ZUVOUserGetValidUserList2 error. sz[%d]=[%s]", __FILE_NAME__,
                                __LINE__, i, raw[i]);
        } else {
            lists[i] = out;
        }
        std::free(out);
    }

    static const int kTypeOfList[3] = {ZUVO_SHARE_TYPE_NONE, ZUVO_SHARE_TYPE_READ_WRITE, ZUVO_SHARE_TYPE_READ};
    int fType = -1;
    for (int i = 0; i < 3 && fType < 0; ++i) {
        if (HoldsAllUsers(lists[i])) {
            fType = kTypeOfList[i];
        }
    }
    if (fType < 0) {
        const char *guest = Get(pHash, "guest ok");
        const char *writeable = Get(pHash, "writeable");
        fType = ShareFTypeGetFromConf(guest, writeable);
        if (fType < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d unknown error!! guest ok = %s, writeable = %s", __FILE_NAME__,
                                __LINE__, ZUVLCErrGet(), guest != nullptr ? guest : "NULL",
                                writeable != nullptr ? writeable : "NULL");
            fType = ZUVO_SHARE_TYPE_READ;
        }
    }

    ZUVOSHARE share{};
    share.fBrowseable = Is(pHash, "browseable", "no") ? 0 : 1;
    if (state.usbVolumes < 0) {
        state.usbVolumes = ZUVLCConfSupportCheck("support_usb_volume") == 1 ? 1 : 0;
    }
    uint32_t flags = zuvo::shares::share::DefaultFlags(szName, state.usbVolumes == 1);
    share.lenEncKey = 32;
    if (!(flags & ZUVO_SHARE_SERVICE) && Get(pHash, "encryption") != nullptr) {
        static const struct {
            const char *value;
            uint32_t status;
            int browseable;
        } kForms[] = {{"yes", ZUVO_SHARE_ENC_MOUNTED, 1},
                      {"hide", ZUVO_SHARE_ENC_MOUNTED, 0},
                      {"show", ZUVO_SHARE_ENC_LOCKED, 1},
                      {"no", ZUVO_SHARE_ENC_LOCKED, 0}};
        for (const auto &form : kForms) {
            if (Is(pHash, "encryption", form.value)) {
                flags |= form.status;
                share.fBrowseable = form.browseable;
            }
        }
        if (Is(pHash, "autodecrypt", "yes")) {
            flags |= ZUVO_SHARE_AUTODECRYPT;
        }
        share.lenEncKey = Is(pHash, "lenEncKey", "16") ? 16 : 32;
    }
    for (const auto &b : zuvo::shares::smbconf::kFlagKeys) {
        if (Is(pHash, b.key, "yes")) {
            flags |= b.bit;
        }
    }
    for (const auto &b : zuvo::shares::smbconf::kFtpKeys) {
        if (Is(pHash, b.key, "yes")) {
            share.ftpFlags |= static_cast<int>(b.bit);
        }
    }
    share.szName = const_cast<char *>(szName);
    share.szComment = const_cast<char *>(Get(pHash, "comment"));
    share.szPath = const_cast<char *>(Get(pHash, "path"));
    share.szInvalidUsers = lists[0].data();
    share.szWriteList = lists[1].data();
    share.szReadList = lists[2].data();
    share.fType = fType;
    share.flags = flags & ~static_cast<uint32_t>(ZUVO_SHARE_BLOCKED);
    return ZUVOShareAlloc(&share);
}

} // namespace zuvo::shares::smbconf

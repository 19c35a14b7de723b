// Reads the record of a user from the cache: the passwd line, and for a local user the shadow line and the
// line of "/etc/zuvouser.conf". Returns 0 with the record in the caller's block; -1 with 0x0D00, 0x1D00
// (no such user), 0x4000 or 0x1A00 (a damaged line), or the code of the failed read.
#include <charconv>
#include <cstring>
#include <string>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/str.h"

using namespace zuvo::shares::user;

namespace {

// A value read from one cache file, freed on destruction.
struct Value {
    void *data = nullptr;
    size_t cb = 0;
    ~Value() { ZUVLCBdbFree(data); }
    // The value as a string: the stored lines carry their NUL, but a damaged one may not.
    std::string Text() const
    {
        const char *p = static_cast<const char *>(data);
        return std::string(p, strnlen(p, cb));
    }
};

int Read(ZUVLBDB *db, const char *key, Value *value)
{
    if (db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ZUVLCBdbGet(db, key, static_cast<int>(std::strlen(key) + 1), &value->data, &value->cb);
}

} // namespace

int ZUVOUserDBGet(ZUVOUSERDB *pDb, const char *szUpperName, ZUVOUSER **ppUser)
{
    if (pDb == nullptr || szUpperName == nullptr || ppUser == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    Value line;
    if (Read(pDb->rgpDb[ZUVO_USERDB_NAME], szUpperName, &line) != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
        }
        return -1;
    }
    struct passwd *pw = nullptr;
    size_t cbPw = 0;
    zuvo::core::UniqueMalloc<struct passwd> pwHolder;
    const int unpacked = ZUVOUserDBUnpack(line.Text().c_str(), &pw, &cbPw);
    pwHolder.reset(pw);
    if (unpacked != 0) {
        return -1;
    }
    const int type = ZUVOUserNameTypeGet(pw->pw_name);
    if (type == ZUVO_USER_NAME_DOMAIN || type == ZUVO_USER_NAME_LDAP) {
        return ZUVOUserAlloc(ppUser, pw->pw_name, nullptr, pw->pw_uid, pw->pw_gid, pw->pw_gecos, pw->pw_dir,
                             pw->pw_shell, -1, 0, nullptr);
    }
    Value shadowLine;
    if (Read(pDb->rgpDb[ZUVO_USERDB_SHADOW], szUpperName, &shadowLine) != 0) {
        return -1;
    }
    struct spwd *sp = nullptr;
    size_t cbSp = 0;
    zuvo::core::UniqueMalloc<struct spwd> spHolder;
    const int spUnpacked = UserDBUnpackLine(shadowLine.Text().c_str(), &sp, &cbSp);
    spHolder.reset(sp);
    if (spUnpacked != 0) {
        return -1;
    }
    // "name:number:text": the number after the first ':', the text after the second.
    int misc = 0;
    std::string miscText;
    bool hasMiscText = false;
    Value miscLine;
    if (Read(pDb->rgpDb[ZUVO_USERDB_MISC], szUpperName, &miscLine) == 0) {
        const std::string text = miscLine.Text();
        const size_t first = text.find(':');
        if (first == std::string::npos) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return -1;
        }
        const size_t second = text.find(':', first + 1);
        const std::string number =
            text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        std::from_chars(number.data(), number.data() + number.size(), misc);
        if (second != std::string::npos) {
            miscText = text.substr(second + 1);
            hasMiscText = true;
        }
    } else if (ZUVLCErrGet() != ZUVLC_ERR_NOT_FOUND) {
        return -1;
    }
    const size_t cbGecos = std::strlen(pw->pw_gecos) + 1;
    zuvo::core::UniqueMalloc<char> gecos(static_cast<char *>(std::malloc(cbGecos)));
    if (!gecos) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (ZUVLCStrDecodeColon(pw->pw_gecos, gecos.get(), static_cast<int>(cbGecos)) < 0) {
        return -1;
    }
    const int fNoChange = sp->sp_min >= sp->sp_max ? 1 : 0;
    if (ZUVOUserAlloc(ppUser, pw->pw_name, sp->sp_pwdp, pw->pw_uid, pw->pw_gid, gecos.get(), pw->pw_dir, pw->pw_shell,
                      static_cast<int32_t>(sp->sp_expire), fNoChange, hasMiscText ? miscText.c_str() : nullptr) != 0) {
        return -1;
    }
    (*ppUser)->misc = misc;
    return 0;
}

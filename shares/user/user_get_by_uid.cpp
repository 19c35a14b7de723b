// Reads the account of a uid: a local user from the cache, anyone else from the system's account lookup.
// Returns 0 with the record in the caller's block; -1 with the error record set.
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares::user;

namespace {

// The local user of that uid from the ids file of the cache, under the password lock. 0; -1 (0x1D00 when
// the uid is not in the cache or belongs to a domain or directory user).
int UserDBGetByUid(uid_t uid, ZUVOUSER **ppUser)
{
    return WithLockedUserCache([&](ZUVOUSERDB *db) {
        char key[17];
        std::snprintf(key, sizeof key, "%016u", static_cast<unsigned>(uid));
        void *data = nullptr;
        size_t cb = 0;
        int r = db->rgpDb[ZUVO_USERDB_UID] == nullptr
                    ? (ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER), -1)
                    : ZUVLCBdbGet(db->rgpDb[ZUVO_USERDB_UID], key, static_cast<int>(sizeof key), &data, &cb);
        zuvo::core::UniqueMalloc<void> holder(data);
        if (r != 0) {
            if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
                ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
            }
        } else {
            const std::string name(static_cast<const char *>(data), strnlen(static_cast<const char *>(data), cb));
            if (ZUVOUserNameTypeGet(name.c_str()) != ZUVO_USER_NAME_LOCAL) {
                ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
                r = -1;
            } else {
                r = ZUVOUserDBGet(db, name.c_str(), ppUser);
            }
        }
        return r;
    });
}

} // namespace

int ZUVOUserGetByUid(uid_t uid, ZUVOUSER **ppUser)
{
    ZUVLC_CHECK_ARG_TEXT(ppUser != nullptr, "NULL != ppUser", -1);
    if (UserDBGetByUid(uid, ppUser) == 0) {
        return 0;
    }
    return UserGetFromSystemByUid(uid, ppUser);
}

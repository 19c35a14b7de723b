// Fills the caller's user block (allocating or growing it) with one account: the header, then the strings
// packed forward in field order. Returns 0; -1 with 0x0D00 or the growth's code.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/str.h"
#include "zuvoshares/user.h"

// Builds a user as one block, so that the header and its strings are sized, grown and released
// together. All strings are measured before the block is touched, then copied behind the header,
// and the field pointers are set to the copies, since growth may move the block. A block passed in
// again is reused, with cbAlloc telling how much it can hold.
int ZUVOUserAlloc(ZUVOUSER **ppUser, const char *szName, const char *szPassword, uint32_t uid, uint32_t gid,
                  const char *szGecos, const char *szHome, const char *szShell, int32_t expireDay,
                  int32_t fNoPasswdChange, const char *szMisc)
{
    if (ppUser == nullptr || szName == nullptr || szName[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *const strings[] = {szName, szPassword, szGecos, szHome, szShell, szMisc};
    // The block may move when it grows, so a string inside it would be read after it was freed.
    if (*ppUser != nullptr) {
        const char *begin = reinterpret_cast<const char *>(*ppUser);
        const char *end = begin + (*ppUser)->cbAlloc;
        // A caller that refills a user from that user's own fields must copy them out first; such
        // a call is refused before anything changes.
        for (const char *s : strings) {
            if (s != nullptr && s >= begin && s < end) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
                return -1;
            }
        }
    }
    size_t size = sizeof(ZUVOUSER);
    for (const char *s : strings) {
        if (s != nullptr) {
            size += std::strlen(s) + 1;
        }
    }
    if (size > INT32_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    void *block = *ppUser;
    size_t cbBlock = block != nullptr ? static_cast<size_t>((*ppUser)->cbAlloc) : 0;
    if (ZUVLCCheckAndRealloc(&block, &cbBlock, size) != 0) {
        *ppUser = static_cast<ZUVOUSER *>(block);
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCCheckAndRealloc failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return -1;
    }
    auto *user = static_cast<ZUVOUSER *>(block);
    char *base = static_cast<char *>(block);
    // The terminator of the last string packed, which every NULL argument shares as its empty
    // string. With only "bob" and "x" given, 6 bytes follow the header and last is the sixth. The
    // name is required, so such a terminator always exists.
    char *const last = base + size - 1;
    char *out = base + sizeof(ZUVOUSER);
    char **const fields[] = {&user->szName, &user->szPassword, &user->szGecos,
                             &user->szHome, &user->szShell,    &user->szMisc};
    for (size_t i = 0; i < sizeof strings / sizeof strings[0]; ++i) {
        if (strings[i] == nullptr) {
            *fields[i] = last;
            continue;
        }
        const size_t cb = std::strlen(strings[i]) + 1;
        std::memcpy(out, strings[i], cb);
        *fields[i] = out;
        out += cb;
    }
    user->uid = uid;
    user->gid = gid;
    user->expireDay = expireDay;
    user->fNoPasswdChange = fNoPasswdChange;
    user->nameType = ZUVOUserNameTypeGet(szName);
    user->misc = 0;
    // Records the capacity of the block, not the bytes used: the next call's overlap check and
    // growth start from it.
    user->cbAlloc = static_cast<int32_t>(cbBlock);
    *ppUser = user;
    return 0;
}

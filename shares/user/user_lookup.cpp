// The lookups behind the public user readers: the password lock, the local cache and the system's account
// lookup.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/lock.h"
#include "zuvocore/unicode.h"

namespace zuvo::shares::user {

namespace {

constexpr unsigned kPasswordLockBit = 0x10;
constexpr int kLockWaitSec = 5;
constexpr size_t kFirstBuffer = 4096;
// The buffer doubles after every ERANGE; after this many calls the entry is given up.
constexpr int kMaxCalls = 17;

// Calls lookup(buffer, size, &result) with a growing buffer until it answers something other than ERANGE.
// 0 with the answer in *pErr (0 found, else the lookup's error), -1 when the buffer never sufficed.
template <typename Lookup> int Retry(std::vector<char> &buf, Lookup &&lookup, int *pErr)
{
    size_t size = kFirstBuffer;
    for (int call = 0; call < kMaxCalls; ++call, size *= 2) {
        buf.resize(size);
        const int err = lookup(buf.data(), buf.size());
        if (err != ERANGE) {
            *pErr = err;
            return 0;
        }
    }
    return -1;
}

// Builds the record from a passwd entry and the shadow entry of the same name, when there is one.
int FromEntry(const struct passwd &pw, ZUVOUSER **ppUser)
{
    struct spwd sp;
    struct spwd *found = nullptr;
    std::vector<char> buf;
    int err = 0;
    if (Retry(
            buf, [&](char *b, size_t n) { return ::getspnam_r(pw.pw_name, &sp, b, n, &found); }, &err) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d getspnam_r failed. [%s]. Too many buffer needed.", __FILE_NAME__, __LINE__,
                            pw.pw_name);
        found = nullptr;
    }
    // A missing or unreadable shadow entry leaves the account without password and expiry.
    const char *password = nullptr;
    int32_t expire = -1;
    int32_t noChange = 0;
    if (err == 0 && found != nullptr) {
        password = sp.sp_pwdp;
        expire = static_cast<int32_t>(sp.sp_expire);
        const long today = static_cast<long>(std::time(nullptr) / 86400);
        noChange = today - sp.sp_lstchg < sp.sp_min ? 1 : 0;
    }
    return ZUVOUserAlloc(ppUser, pw.pw_name, password, pw.pw_uid, pw.pw_gid, pw.pw_gecos, pw.pw_dir, pw.pw_shell,
                         expire, noChange, nullptr);
}

// Turns the answer of getpwnam_r or getpwuid_r into the record or the recorded code.
int FromAnswer(int err, const struct passwd *found, const struct passwd &pw, ZUVOUSER **ppUser)
{
    if (err != 0) {
        const bool gone = err == ENOENT || err == ESRCH || err == EBADF || err == EPERM;
        ZUVLC_ERR_SET(gone ? static_cast<int>(ZUVO_ERR_USER_NOT_FOUND) : static_cast<int>(ZUVLC_ERR_CHILD));
        return -1;
    }
    if (found == nullptr) {
        ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
        return -1;
    }
    return FromEntry(pw, ppUser);
}

} // namespace

bool PasswordLock::Take()
{
    if (ZUVLCFileLock(kPasswordLockBit | ZUVLC_LOCK_SHARED, kLockWaitSec) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return false;
    }
    held_ = true;
    return true;
}

bool PasswordLock::Release()
{
    if (!held_) {
        return true;
    }
    held_ = false;
    if (ZUVLCFileUnlock(kPasswordLockBit) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return false;
    }
    return true;
}

int UserGetLocal(const char *szName, ZUVOUSER **ppUser)
{
    if (ZUVOUserNameTypeGet(szName) != ZUVO_USER_NAME_LOCAL) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char upper[kNameKeySize];
    if (UpperName(szName, upper) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCUnicodeUTF8StrUpper failed, str=%s", __FILE_NAME__, __LINE__, szName);
        return -1;
    }
    return WithLockedUserCache([&](ZUVOUSERDB *db) { return ZUVOUserDBGet(db, upper, ppUser); });
}

int WithLockedUserCache(const std::function<int(ZUVOUSERDB *)> &read)
{
    PasswordLock lock;
    if (!lock.Take()) {
        return -1;
    }
    ZUVOUSERDB *db = ZUVOUserDBOpen();
    if (db == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    const int r = read(db);
    ZUVOUserDBClose(db);
    if (!lock.Release()) {
        return -1;
    }
    return r;
}

int UserGetFromSystem(const char *szName, ZUVOUSER **ppUser)
{
    struct passwd pw;
    struct passwd *found = nullptr;
    std::vector<char> buf;
    int err = 0;
    if (Retry(
            buf, [&](char *b, size_t n) { return ::getpwnam_r(szName, &pw, b, n, &found); }, &err) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d getpwnam_r failed. [%s]. Too many buffer needed.", __FILE_NAME__, __LINE__,
                            szName);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return FromAnswer(err, found, pw, ppUser);
}

int UserGetFromSystemByUid(uid_t uid, ZUVOUSER **ppUser)
{
    struct passwd pw;
    struct passwd *found = nullptr;
    std::vector<char> buf;
    int err = 0;
    if (Retry(
            buf, [&](char *b, size_t n) { return ::getpwuid_r(uid, &pw, b, n, &found); }, &err) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d getpwuid_r failed. [%u]. Too many buffer needed.", __FILE_NAME__, __LINE__,
                            static_cast<unsigned>(uid));
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return FromAnswer(err, found, pw, ppUser);
}

} // namespace zuvo::shares::user

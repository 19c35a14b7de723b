// Shared internals of the user cache: its files and sources, and the cache-set description the engine works
// from.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <vector>

#include "core/file/file_internal.h"
#include "shares/cachedb/cache_set.h"
#include "zuvoshares/group.h"
#include "zuvoshares/user.h"

namespace zuvo::shares::user {

inline constexpr const char kPasswd[] = "/etc/passwd";
inline constexpr const char kShadow[] = "/etc/shadow";
inline constexpr const char kUserConf[] = "/etc/zuvouser.conf";
inline constexpr const char kSmbPasswd[] = "/usr/zuvo/etc/private/smbpasswd";
inline constexpr const char kAppPriv[] = "/etc/zuvoappprivilege.conf";
inline constexpr const char kLdapUser[] = "/usr/zuvo/etc/private/ldap_user";
inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
inline constexpr const char kTmpBase[] = "/tmp/.db.user.tmp";
inline constexpr const char kCurrentUid[] = "#CURRENT_UID"; // stored without its NUL

// Room for an upper-cased name as a key.
inline constexpr int kNameKeySize = 492;

// The files in handle order. "/etc/passwd" is the one source that must exist; the others may be missing on
// a fresh appliance and then read as empty.
inline constexpr cachedb::FileSpec kFiles[ZUVO_USERDB_NFILES] = {
    {".name.3827", 0, kPasswd, false},
    // The ids file carries the time of "/etc/passwd" too: after a rebuild cut short between the names file
    // and the ids file, only this comparison tells that the ids are stale.
    {".uid.3827", 1, kPasswd, false},
    // The samba file is never compared: the samba tools rewrite it without touching the accounts.
    {".smb.3827", 0, nullptr, true},
    {".misc.3827", 0, kUserConf, true},
    {".shadow.3827", 0, kShadow, true},
    {".appprivilege.3827", 0, kAppPriv, true},
};
inline constexpr int kOrder[ZUVO_USERDB_NFILES] = {ZUVO_USERDB_NAME, ZUVO_USERDB_MISC, ZUVO_USERDB_SHADOW,
                                                   ZUVO_USERDB_SMB,  ZUVO_USERDB_UID,  ZUVO_USERDB_APPPRIV};

// The description of the user cache for the engine.
const cachedb::CacheSetDesc &UserCacheSpec();

// Upper-cases a name into key (kNameKeySize bytes). Its length, or -1 when it does not upper-case or fit.
int UpperName(const char *szName, char *key);

} // namespace zuvo::shares::user

namespace zuvo::shares::user {

// Parses a whole decimal field, optionally negative ("-1" of directory users is 4294967295). False for an
// empty field, other characters or a value beyond 32 bits.
bool ParseId(const char *text, uint32_t *pValue);

// Splits a copy of line at every sep into exactly n fields inside the caller's growable block, after a
// header of cbHeader bytes; fields[] point into the block. False with 0x4000 for another number of fields,
// or with the growth's code.
bool SplitLine(const char *line, char sep, int n, size_t cbHeader, void **ppBlock, size_t *pcbBlock, char **fields);

} // namespace zuvo::shares::user

namespace zuvo::shares::user {

using zuvo::core::file::Step;

// Calls onLine(std::string &line, int number) for every line of a source file, without its newline and up
// to a NUL, until it asks to stop or fails. A missing optional source has no lines. 0; -1 when the file
// cannot be opened (0x0900) or read (0x0A00, logged), or when onLine failed.
template <typename OnLine> int ForEachSourceLine(const char *path, bool optional, OnLine &&onLine)
{
    struct stat st;
    if (optional && ::stat(path, &st) != 0 && errno == ENOENT) {
        return 0;
    }
    int number = 0;
    std::string text;
    const int r = zuvo::core::file::ForEachLine(path, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\n') {
            line.remove_suffix(1);
        }
        // The steps work on C strings: text after a NUL would be seen by some of them and not by others.
        text.assign(line.substr(0, line.find('\0')));
        return onLine(text, ++number);
    });
    if (r != 0 && ZUVLCErrGet() == ZUVLC_ERR_READ) {
        zuvo::platform::Log(LOG_ERR, "%s:%d feof failed. errno=%d/%m", __FILE_NAME__, __LINE__, errno);
    }
    return r;
}

// Stores a NUL-terminated value under a key, logging a failure. 0; -1.
int StoreValue(ZUVLBDB *db, const char *key, int cbKey, const char *value);

// Logs a source line that cannot be an account and is skipped.
void LogSkippedLine(const char *path, int number);

// A new zero-filled handle, NULL with 0x0200.
ZUVOUSERDB *NewHandle();
// A new handle in *ppNew with the six files of a base, opened (bBuild: and built when created) as the base
// asks: the live base keeps missing files missing, another base creates them. 0, 1 or -1 as AllocSet and
// OpenFileSet.
int OpenHandle(const char *szBase, bool bBuild, ZUVOUSERDB **ppNew);

} // namespace zuvo::shares::user

namespace zuvo::shares::user {

// The password lock held shared while the user cache is read, so that the account tools, which change the
// source files under the exclusive lock, do not run meanwhile. Release() reports a failed release (0x0500
// recorded), which turns the caller's success into a failure; the destructor releases what is still held.
class PasswordLock {
public:
    PasswordLock() = default;
    PasswordLock(const PasswordLock &) = delete;
    PasswordLock &operator=(const PasswordLock &) = delete;
    ~PasswordLock() { Release(); }
    // False with 0x0400 when the lock is not obtained within five seconds.
    bool Take();
    bool Release();

private:
    bool held_ = false;
};

// Runs read(cache) on the live user cache under the password lock and closes both again; a failed release
// turns the result into -1. read's result; -1 when the lock (0x0400) or the cache (0x0900) is not obtained.
int WithLockedUserCache(const std::function<int(ZUVOUSERDB *)> &read);
// The user of that name (kind 1 only) from the live cache under the password lock. 0; -1.
int UserGetLocal(const char *szName, ZUVOUSER **ppUser);
// The user from the system's account lookup (name services): by name, or by uid. 0; -1 with 0x1D00 (no
// entry), 0x2A00 (another error) or 0x0200 (no buffer is large enough).
int UserGetFromSystem(const char *szName, ZUVOUSER **ppUser);
int UserGetFromSystemByUid(uid_t uid, ZUVOUSER **ppUser);

} // namespace zuvo::shares::user

namespace zuvo::shares::user {

// What canonicalising a user list needs to know besides the names: whether the caches' domain entries are
// due for a refresh and whether domain items count at all, and the names looked up. Reading the domain state
// costs a parse of smb.conf and a settings read under a lock, so a reader of many lists over the same caches
// (a rebuild of the share cache) reads it once, on its first list, and hands the same state to every later
// one.
struct ListDomainState {
    bool known = false;
    bool groupRefresh = false;
    bool userRefresh = false;
    bool domainItems = false;
    // The stored form of every name the batch looked up, by its upper-cased form (a group's with its '@');
    // nullopt for one that does not exist. The caches stay open and unchanged for the batch, so a name
    // that many lists hold is asked of its cache once.
    std::map<std::string, std::optional<std::string>, std::less<>> stored;
    // Room kept from list to list: the upper-cased items of the list so far (nSeen of them), and a list's
    // text cut into its items (each NUL-ended, at its offset).
    std::vector<std::string> seen;
    size_t nSeen = 0;
    std::string items;
    std::vector<size_t> itemsAt;
};

// UserValidListExpand and ZUVOUserGetValidUserList2 with the domain state of the batch (read into it when
// not yet known).
int ExpandUserList(const char *const *rgszNames, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb,
                   ZUVOUSERDB *pUserDb, ListDomainState &domain);
int ExpandUserListText(const char *szList, char **ppszOut, size_t *pcbOut, ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb,
                       ListDomainState &domain);

// The canonical form of a comma-separated list as ExpandUserListText makes it, into out; with unquote, an item
// wrapped in double quotes (as smb.conf writes one that holds a blank) is taken without them. 0; -1 (out
// then holds no list).
int ExpandUserListTextInto(const char *szList, bool unquote, ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb,
                           ListDomainState &domain, std::string &out);

// The steps of a list's canonicalisation: the list begun (the domain state read when not yet known, the items
// of the previous list forgotten), each item added to out in turn (many: the items seen, once the list is too
// long to search them one by one; 0, -1 with 0x4000 for a group without a group cache), and the finished list
// copied into a caller's growable buffer (0; -1).
void BeginUserList(ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, ListDomainState &domain);
int ExpandUserItem(const char *name, ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, ListDomainState &domain,
                   std::set<std::string> &many, std::string &out);
int CopyUserList(const std::string &list, char **ppszOut, size_t *pcbOut);

// The canonical form of the n items item(0) ... item(n - 1) into out. 0; -1.
template <typename Item>
int ExpandUserItems(size_t n, Item &&item, ZUVOGROUPDB *pGroupDb, ZUVOUSERDB *pUserDb, ListDomainState &domain,
                    std::string &out)
{
    BeginUserList(pGroupDb, pUserDb, domain);
    out.clear();
    std::set<std::string> many;
    for (size_t i = 0; i < n; ++i) {
        if (ExpandUserItem(item(i), pGroupDb, pUserDb, domain, many, out) != 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace zuvo::shares::user

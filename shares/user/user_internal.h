// Shared internals of the user cache: its files and sources, and the cache-set description the engine works
// from.
#pragma once

#include "shares/cachedb/cache_set.h"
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
inline constexpr int kOrder[ZUVO_USERDB_NFILES] = {ZUVO_USERDB_NAME,   ZUVO_USERDB_MISC, ZUVO_USERDB_SHADOW,
                                                   ZUVO_USERDB_SMB,    ZUVO_USERDB_UID,  ZUVO_USERDB_APPPRIV};

// The description of the user cache for the engine.
const cachedb::Spec &UserCacheSpec();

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
bool SplitLine(const char *line, char sep, int n, size_t cbHeader, void **ppBlock, size_t *pcbBlock,
               char **fields);

} // namespace zuvo::shares::user

// Fixture helpers for the shares-and-accounts library: the appliance's account files, their modification
// times, and the files of the user cache under "/tmp".
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zuvo::test {

// The account files of an appliance; a file left empty (nullopt) is absent.
struct AccountFiles {
    std::optional<std::string> passwd;
    std::optional<std::string> shadow;
    std::optional<std::string> userConf;  // "/etc/zuvouser.conf"
    std::optional<std::string> smbPasswd; // "/usr/zuvo/etc/private/smbpasswd"
    std::optional<std::string> appPriv;   // "/etc/zuvoappprivilege.conf"
};

// A small appliance: root, admin, guest, alice (uids 0, 1024, 1025, 1026) with shadow, misc, samba and
// application-privilege lines, and the next-uid tag 1030.
AccountFiles SmallAccounts();
// Writes the files (removing those that are absent) and gives each the modification time mtime.
void WriteAccountFiles(const AccountFiles &files, time_t mtime = 1500000000);

// Sets the modification (and access) time of path.
void SetMtime(const std::string &path, time_t mtime);
// stat's inode of path, 0 when it does not exist.
ino_t InodeOf(const std::string &path);

// The files of the live user cache ("/tmp/.db.user" + suffix), in handle order.
std::vector<std::string> UserCacheFiles(const std::string &base = "/tmp/.db.user");

} // namespace zuvo::test

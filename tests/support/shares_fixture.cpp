/*
 * Supplies sample account files and puts them on disk with a chosen modification time, so that
 * tests can control what a cache compares against. SmallAccounts only builds the texts;
 * WriteAccountFiles makes the disk match them. The remaining helpers set times, read inodes and
 * name the cache files.
 */
#include "tests/support/shares_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

AccountFiles SmallAccounts()
{
    AccountFiles files;
    files.passwd = "root:x:0:0:root:/root:/bin/sh\n"
                   "admin:x:1024:100:System default admin;,user:/var/services/homes/admin:/bin/sh\n"
                   "guest:x:1025:100:Guest:/nonexist:/sbin/nologin\n"
                   "alice:x:1026:100:Alice;;A:/var/services/homes/alice:/bin/sh\n";
    files.shadow = "root:*:10933:0:99999:7:::\n"
                   "admin:$1$ab$adminhash:15000:0:99999:7:::\n"
                   "guest::15000:0:99999:7:::\n"
                   "alice:$1$cd$alicehash:15000:7:7:7::20000:\n";
    // The entries differ from passwd on purpose of coverage: alice comes before admin here, and
    // root and guest have no line.
    files.userConf = "#$_@UID__INDEX@_$1030$\n"
                     "alice:3:quota;,10G:extra\n"
                     "admin:0\n";
    files.smbPasswd = "admin:1024:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U          ]:"
                      "LCT-00000000:\n";
    files.appPriv = "alice:web:ftp;,ro:afp\n";
    return files;
}

void WriteAccountFiles(const AccountFiles &files, time_t mtime)
{
    const std::pair<const char *, const std::optional<std::string> *> entries[] = {
        {"/etc/passwd", &files.passwd},
        {"/etc/shadow", &files.shadow},
        {"/etc/zuvouser.conf", &files.userConf},
        {"/usr/zuvo/etc/private/smbpasswd", &files.smbPasswd},
        {"/etc/zuvoappprivilege.conf", &files.appPriv},
    };
    for (const auto &[path, content] : entries) {
        // Absent and empty are different: nullopt removes a file left by an earlier layout, while
        // an empty string writes a file of no bytes.
        if (content->has_value()) {
            WriteFile(path, **content, 0644);
            SetMtime(path, mtime);
        } else {
            ::unlink(path);
        }
    }
}

void SetMtime(const std::string &path, time_t mtime)
{
    // The first entry is the access time, the second the modification time, both in whole seconds.
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    if (::utimes(path.c_str(), times) != 0) {
        std::perror(("utimes " + path).c_str());
        std::abort();
    }
}

ino_t InodeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> UserCacheFiles(const std::string &base)
{
    std::vector<std::string> paths;
    for (const char *suffix :
         {".name.3827", ".uid.3827", ".smb.3827", ".misc.3827", ".shadow.3827", ".appprivilege.3827"}) {
        // The list order is the result order; the default base gives /tmp/.db.user.name.3827
        // first.
        paths.push_back(base + suffix);
    }
    return paths;
}

} // namespace zuvo::test

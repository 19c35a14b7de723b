// Whether a folder keeps user.* extended attributes, which the stand-ins of the DOS attribute and the creation
// time need. tmpfs takes them only from Linux 6.6 on, so the sandbox's first process asks before any test runs
// and the test support asks again for each volume a test mounts. Header only: the first process links nothing
// of the test support.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zuvo::test {

// Where a sandbox keeps the user attributes that tmpfs refused: a folder of the build tree that the launcher
// binds in, made fresh for each start.
inline constexpr const char kAttrStore[] = "/.attrs";
// Written by the first process when new tmpfs volumes must be replaced by folders of kAttrStore.
inline constexpr const char kAttrStoreInUse[] = "/.sandbox/attrs-in-store";

// The launcher's switch ZUVO_SANDBOX_XATTR=store makes every tmpfs count as refusing (the fallback that an
// older kernel takes), =none makes every folder count as refusing.
inline bool XattrForced(const char *mode)
{
    const char *value = std::getenv("ZUVO_SANDBOX_XATTR");
    return value != nullptr && std::strcmp(value, mode) == 0;
}

// True when a new file in dir takes a user attribute. The probe file is removed again.
inline bool KeepsUserXattrs(const std::string &dir)
{
    if (XattrForced("none")) {
        return false;
    }
    struct statfs fs;
    if (XattrForced("store") && statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        return false;
    }
    std::string probe = dir + "/.zuvo-xattr-probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool kept = fsetxattr(fd, "user.zuvo.probe", "1", 1, 0) == 0;
    close(fd);
    unlink(probe.c_str());
    return kept;
}

} // namespace zuvo::test

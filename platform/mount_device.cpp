/*
 * Mounts a partition through the kernel's mount(2) or, when the source is a directory, through a
 * bind mount that imitates one. MountDevice chooses between the two. On the bind path,
 * BindPartition compares the requested type with the one StandinFsType finds and asks IsMountPoint
 * about the target, so both refusals come before anything is mounted.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

#include "platform/mount.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

// Mount points in "/proc/self/mountinfo" escape blanks, tabs, newlines and backslashes as octal.
std::string Unescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        // The tests run left to right and stop at the terminating NUL, so a cut-off escape is
        // copied as it stands.
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
            // For example "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out.push_back(static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0')));
            p += 3;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

} // namespace

bool IsMountPoint(const char *szPath)
{
    char real[PATH_MAX];
    if (realpath(szPath, real) == nullptr) {
        return false;
    }
    FILE *fp = std::fopen("/proc/self/mountinfo", "re");
    if (fp == nullptr) {
        return false;
    }
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, fp) != nullptr) {
        char point[4096];
        // The mount point is the fifth field; the four skipped ones do not add to sscanf's count.
        if (std::sscanf(line, "%*s %*s %*s %*s %4095s", point) == 1 && Unescape(point) == real) {
            found = true;
        }
    }
    std::fclose(fp);
    return found;
}

namespace {

// The file-system type the stand-in partition holds.
std::string StandinFsType(const char *szSource)
{
    std::string type = "ext2";
    std::string setting = std::string(kStandinRoot) + szSource + ".fstype";
    if (FILE *fp = std::fopen(setting.c_str(), "re")) {
        char text[64];
        if (std::fscanf(fp, "%63s", text) == 1) {
            type = text;
        }
        std::fclose(fp);
    }
    return type;
}

int BindPartition(const char *szSource, const char *szTarget, const char *szFsType, unsigned long flags)
{
    // The null test must come first, since a std::string cannot be compared with a null pointer.
    if (szFsType == nullptr || StandinFsType(szSource) != szFsType) {
        errno = EINVAL;
        return -1;
    }
    if (IsMountPoint(szTarget)) {
        errno = EBUSY;
        return -1;
    }
    if (mount(szSource, szTarget, nullptr, MS_BIND, nullptr) != 0) {
        return -1;
    }
    // The first bind call does not apply MS_RDONLY, so a second call is needed. If it fails, the
    // writable mount is taken away again.
    if ((flags & MS_RDONLY) != 0 && mount(nullptr, szTarget, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        int saved = errno;
        umount(szTarget);
        errno = saved;
        return -1;
    }
    return 0;
}

} // namespace

int MountDevice(const char *szSource, const char *szTarget, const char *szFsType, unsigned long flags, const void *data)
{
    struct stat st;
    if (szSource != nullptr && szTarget != nullptr && stat(szSource, &st) == 0 && S_ISDIR(st.st_mode)) {
        return BindPartition(szSource, szTarget, szFsType, flags);
    }
    return mount(szSource, szTarget, szFsType, flags, data);
}

} // namespace zuvo::platform

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/meta_kernel.h"
#include "platform/platform.h"
#include "platform/stat.h"

namespace zuvo::platform {

namespace {

// The kernel refused the request as one it does not know: the appliance's extensions are missing.
bool KernelLacksIt(int err)
{
    return err == EINVAL || err == ENOSYS;
}

bool StandinPresent()
{
    struct stat st;
    return ::stat(kStandinRoot, &st) == 0 && S_ISDIR(st.st_mode);
}

int ChangeDosBits(int fd, unsigned set, unsigned clear)
{
    unsigned bits = 0;
    if (GetDosAttr(fd, &bits) != 0) {
        return -1;
    }
    return SetDosAttr(fd, (bits & ~clear) | set);
}

} // namespace

int DosAttrFcntl(int fd, int command)
{
    int rc = ::fcntl(fd, command);
    if (rc != -1 || !KernelLacksIt(errno) || !StandinPresent()) {
        return rc;
    }
    switch (command) {
    case kFcntlDosClearArchive:
        return ChangeDosBits(fd, 0, ZUVO_DOS_ATTR_ARCHIVE);
    case kFcntlDosSetArchive:
        return ChangeDosBits(fd, ZUVO_DOS_ATTR_ARCHIVE, 0);
    case kFcntlDosSetHidden:
        return ChangeDosBits(fd, ZUVO_DOS_ATTR_HIDDEN, 0);
    case kFcntlDosSetSystem:
        return ChangeDosBits(fd, ZUVO_DOS_ATTR_SYSTEM, 0);
    default:
        errno = EINVAL;
        return -1;
    }
}

int FileAttrCall(const char *path, int command)
{
#if defined(__powerpc__)
    // The number belongs to the appliance kernel; on other architectures it names another call.
    long rc = ::syscall(kSysFileAttr, path, command);
    if (rc != -1 || !KernelLacksIt(errno) || !StandinPresent()) {
        return static_cast<int>(rc);
    }
#else
    if (!StandinPresent()) {
        errno = ENOSYS;
        return -1;
    }
#endif
    if (command != kFileAttrSetHidden && command != kFileAttrClearHidden) {
        errno = EINVAL;
        return -1;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int rc2 = command == kFileAttrSetHidden ? ChangeDosBits(fd, ZUVO_DOS_ATTR_HIDDEN, 0)
                                            : ChangeDosBits(fd, 0, ZUVO_DOS_ATTR_HIDDEN);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return rc2;
}

std::string ResourceForkPath(const char *path)
{
    std::string real = std::string(path) + "/rsrc";
    struct stat dir;
    struct stat file;
    struct stat fork;
    // A regular file cannot have a child, so "<file>/rsrc" exists only where a driver provides it.
    if (::stat(real.c_str(), &fork) == 0 || errno != ENOTDIR || ::stat(kResourceForkStandin, &dir) != 0 ||
        !S_ISDIR(dir.st_mode) || ::stat(path, &file) != 0 || !S_ISREG(file.st_mode)) {
        return real;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "/%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::string standin = std::string(kResourceForkStandin) + name;
    // Like the HFS+ driver, every regular file has a fork, empty until something is written into it.
    int fd = ::open(standin.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
    return standin;
}

} // namespace zuvo::platform

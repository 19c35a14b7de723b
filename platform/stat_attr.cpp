/*
 * Stores the creation time and the DOS attribute word as decimal text in extended attributes, in
 * the form that the extended stat calls parse back.
 */
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <sys/xattr.h>

#include "platform/stat.h"

namespace zuvo::platform {

int SetCreateTime(const char *path, const struct timespec *pTime)
{
    if (path == nullptr || pTime == nullptr || pTime->tv_nsec < 0 || pTime->tv_nsec > 999999999) {
        errno = EINVAL;
        return -1;
    }
    char text[48];
    // Nanoseconds are a plain count without padding: {5, 7} becomes "5.7", which means 5 s and 7
    // ns, not 5.7 s.
    int n = std::snprintf(text, sizeof(text), "%lld.%ld", static_cast<long long>(pTime->tv_sec), pTime->tv_nsec);
    return setxattr(path, kCreateTimeXattr, text, static_cast<size_t>(n), 0);
}

int GetDosAttr(int fd, unsigned int *pBits)
{
    if (pBits == nullptr) {
        errno = EINVAL;
        return -1;
    }
    char text[16];
    ssize_t n = fgetxattr(fd, kDosAttrXattr, text, sizeof(text));
    if (n < 0) {
        if (errno != ENODATA) {
            return -1;
        }
        // A file that has no attribute yet reads as the word 0: the empty range leaves bits at its
        // start value.
        n = 0;
    }
    unsigned int bits = 0;
    std::from_chars(text, text + n, bits);
    *pBits = bits;
    return 0;
}

int SetDosAttr(int fd, unsigned int bits)
{
    std::string text = std::to_string(bits);
    return fsetxattr(fd, kDosAttrXattr, text.data(), text.size(), 0);
}

} // namespace zuvo::platform

/*
 * Answers BIOS requests through ioctl, or from files when fd is a regular file. The request number
 * itself drives the file route: its size bits give the argument length and its direction bits
 * choose between reading an answer and recording what was passed.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

std::string AnswerPath(unsigned long request)
{
    char name[32];
    // Zero-padded to eight hex digits, so kBiosEboxSupport looks for "/bios/80044b29".
    std::snprintf(name, sizeof(name), "/bios/%08lx", request);
    return std::string(kStandinRoot) + name;
}

// Reads the stand-in's answer to a read request into arg.
int StandinRead(unsigned long request, void *arg, size_t size)
{
    FILE *fp = std::fopen(AnswerPath(request).c_str(), "re");
    if (fp == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    int rc = 0;
    // A 4-byte answer is decimal text; other sizes need at least size raw bytes, and a shorter
    // file gives EIO.
    if (size == sizeof(int)) {
        int value = 0;
        if (std::fscanf(fp, "%d", &value) == 1) {
            std::memcpy(arg, &value, sizeof(value));
        } else {
            errno = EIO;
            rc = -1;
        }
    } else if (std::fread(arg, 1, size, fp) != size) {
        errno = EIO;
        rc = -1;
    }
    std::fclose(fp);
    return rc;
}

int StandinWrite(unsigned long request, const void *arg, size_t size)
{
    std::string path = AnswerPath(request) + ".written";
    FILE *fp = std::fopen(path.c_str(), "we");
    if (fp == nullptr) {
        errno = EIO;
        return -1;
    }
    if (size == sizeof(int)) {
        int value;
        std::memcpy(&value, arg, sizeof(value));
        std::fprintf(fp, "%d\n", value);
    } else {
        std::fwrite(arg, 1, size, fp);
    }
    return std::fclose(fp) == 0 ? 0 : -1;
}

}  // namespace

int BiosRequest(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        return ioctl(fd, request, arg);
    }
    size_t size = _IOC_SIZE(request);
    if (arg == nullptr && size > 0) {
        errno = EFAULT;
        return -1;
    }
    // A request with both direction bits counts as a read, so its argument is overwritten and not
    // recorded.
    if (_IOC_DIR(request) & _IOC_READ) {
        return StandinRead(request, arg, size);
    }
    return StandinWrite(request, arg, size);
}

}  // namespace zuvo::platform

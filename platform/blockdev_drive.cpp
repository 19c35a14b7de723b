#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <linux/hdreg.h>
#include <scsi/scsi_ioctl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/blockdev.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

// The stand-in's folder of the disk open as fd: "/.standin/smart/<name behind the last '/'>".
std::string StandinDir(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[PATH_MAX] = {0};
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n <= 0) {
        return {};
    }
    target[n] = '\0';
    const char *slash = std::strrchr(target, '/');
    return std::string(kStandinRoot) + "/smart/" + (slash ? slash + 1 : target);
}

bool ReadPage(const std::string &path, unsigned char *out)
{
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    bool ok = std::fread(out, 1, 512, fp) == 512;
    std::fclose(fp);
    return ok;
}

// The identify data of a stand-in disk and whether it is a packet device (bit 15 of word 0).
bool ReadIdentify(const std::string &dir, unsigned char *out, bool &packet)
{
    if (!ReadPage(dir + "/identify", out)) {
        return false;
    }
    packet = (out[1] & 0x80) != 0;
    return true;
}

// Answers one ATA command of a stand-in disk: the SMART reads from the fixture's pages, the identify command
// of its kind (device or packet device) from its identify page, enable and the power-mode check always;
// anything else is an error of the drive.
int StandinAta(const std::string &dir, unsigned char command, unsigned char features, unsigned char *data,
               unsigned char *count)
{
    if ((command == 0xEC || command == 0xA1) && data != nullptr) {
        unsigned char page[512];
        bool packet = false;
        if (ReadIdentify(dir, page, packet) && packet == (command == 0xA1)) {
            std::memcpy(data, page, sizeof(page));
            return 0;
        }
        errno = EIO;
        return -1;
    }
    if (command == 0xB0) {
        if (features == 0xD0 || features == 0xD1) {
            if (data != nullptr && ReadPage(dir + (features == 0xD0 ? "/values" : "/thresholds"), data)) {
                return 0;
            }
            errno = EIO;
            return -1;
        }
        if (features == 0xD8) {
            return 0;
        }
    }
    if (command == 0xE5) {
        if (count != nullptr) {
            *count = 0xFF;
        }
        return 0;
    }
    errno = EIO;
    return -1;
}

}  // namespace

int DriveCommand(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        return ioctl(fd, request, arg);
    }
    std::string dir = StandinDir(fd);
    if (dir.empty() || access((dir + "/fail").c_str(), F_OK) == 0) {
        errno = EIO;
        return -1;
    }
    auto *bytes = static_cast<unsigned char *>(arg);
    if (request == HDIO_DRIVE_CMD) {
        if (bytes == nullptr) {
            return 0;
        }
        return StandinAta(dir, bytes[0], bytes[2], bytes + 4, &bytes[2]);
    }
    if (request == HDIO_GET_IDENTITY) {
        bool packet = false;
        if (bytes != nullptr && ReadIdentify(dir, bytes, packet)) {
            return 0;
        }
        errno = EIO;
        return -1;
    }
    if (request == SCSI_IOCTL_SEND_COMMAND) {
        if (bytes == nullptr) {
            errno = EINVAL;
            return -1;
        }
        unsigned char *data = bytes + 8;
        return StandinAta(dir, data[6], data[8], data + 6, &data[9]);
    }
    errno = ENOTTY;
    return -1;
}

}  // namespace zuvo::platform

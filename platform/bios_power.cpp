#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/bios_power.h"
#include "platform/platform.h"

namespace zuvo::platform {

namespace {

std::string StatePath(const char *name)
{
    return std::string(kStandinRoot) + "/bios/" + name;
}

bool ReadInt(const char *name, int *pValue)
{
    FILE *fp = std::fopen(StatePath(name).c_str(), "re");
    if (fp == nullptr) {
        return false;
    }
    bool ok = std::fscanf(fp, "%d", pValue) == 1;
    std::fclose(fp);
    return ok;
}

int WriteBytes(const char *name, const void *data, size_t size, const char *mode)
{
    // An existing folder makes mkdir fail harmlessly; if the folder is really missing, the fopen
    // below reports it.
    mkdir((std::string(kStandinRoot) + "/bios").c_str(), 0755);
    FILE *fp = std::fopen(StatePath(name).c_str(), mode);
    if (fp == nullptr) {
        errno = EIO;
        return -1;
    }
    bool ok = std::fwrite(data, 1, size, fp) == size;
    // fclose comes first in the test, so the file is closed even after a short write and a failed
    // flush still counts.
    return std::fclose(fp) == 0 && ok ? 0 : (errno = EIO, -1);
}

int Standin(unsigned long request, void *arg)
{
    char fail[32];
    std::snprintf(fail, sizeof fail, "%08lx.fail", request);
    struct stat st;
    if (stat(StatePath(fail).c_str(), &st) == 0) {
        errno = EIO;
        return -1;
    }
    // Handled ahead of the NULL check because this request takes no argument: its answer is the
    // return value.
    if (request == kBiosEupMode) {
        int answer = 0;
        if (!ReadInt("eup_mode", &answer)) {
            errno = ENOTTY;
            return -1;
        }
        return answer;
    }
    if (arg == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (request == kBiosPowerOnSet) {
        return WriteBytes("power_on", arg, sizeof(BiosPowerOnRecord), "we");
    }
    if (request == kBiosEventSend) {
        // Append mode keeps earlier events, where the power-on record is replaced each time.
        return WriteBytes("events", arg, sizeof(BiosEventRecord), "ae");
    }
    auto *reg = static_cast<unsigned char *>(arg);
    if (request == kBiosSuperIORead) {
        int value = 0;
        ReadInt("superio", &value);
        // The value travels in the third byte, cut to 8 bits: a stored 300 reads as 44.
        reg[2] = static_cast<unsigned char>(value);
        return 0;
    }
    if (request == kBiosSuperIOWrite) {
        std::string text = std::to_string(reg[2]) + "\n";
        return WriteBytes("superio", text.data(), text.size(), "we");
    }
    errno = ENOTTY;
    return -1;
}

} // namespace

int BiosPowerRequest(int fd, unsigned long request, void *arg)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        return ioctl(fd, request, arg);
    }
    return Standin(request, arg);
}

} // namespace zuvo::platform

// The component size of the array open on fd, from its sysfs folder (found through the device number; an
// array of the partitionable "mdp" driver has its own folder name). Returns 512-byte sectors, 0 when unknown.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/sysmacros.h>

#include "core/internal.h"
#include "platform/md.h"
#include "zuvostorage/raid.h"

namespace {

// -1 until "/proc/devices" has named it.
int gMdpMajor = -1;

// The next word of fp: blanks and line ends separate words, '#' starts a comment to the end of the line and
// quotes group words. False at the end of the file.
bool NextWord(FILE *fp, std::string &word)
{
    word.clear();
    int c;
    for (;;) {
        c = std::fgetc(fp);
        if (c == '#') {
            while (c != EOF && c != '\n') {
                c = std::fgetc(fp);
            }
        }
        if (c == EOF) {
            return false;
        }
        if (!std::isspace(c)) {
            break;
        }
    }
    bool quoted = false;
    for (; c != EOF; c = std::fgetc(fp)) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (std::isspace(c) || c == '#')) {
            std::ungetc(c, fp);
            break;
        }
        word += static_cast<char>(c);
    }
    return true;
}

void ReadMdpMajor()
{
    zuvo::core::UniqueFile fp(std::fopen("/proc/devices", "re"));
    if (!fp) {
        return;
    }
    std::string word, last;
    bool block = false;
    int remembered = -1;
    while (NextWord(fp.get(), word)) {
        if (last == "Block" && word == "devices:") {
            block = true;
        } else if (block && std::isdigit(static_cast<unsigned char>(word[0]))) {
            remembered = std::atoi(word.c_str());
        } else if (block && word == "mdp") {
            gMdpMajor = remembered;
            return;
        }
        last = word;
    }
}

}  // namespace

extern "C" unsigned long long ZUVORAIDComponentSizeGet(int fd)
{
    dev_t dev = 0;
    if (zuvo::platform::DeviceNumber(fd, &dev) != 0) {
        return 0;
    }
    if (gMdpMajor < 0) {
        ReadMdpMajor();
    }
    char path[128];
    if (gMdpMajor >= 0 && major(dev) == static_cast<unsigned>(gMdpMajor)) {
        std::snprintf(path, sizeof(path), "/sys/block/md_d%u/md/component_size", minor(dev) >> 6);
    } else {
        std::snprintf(path, sizeof(path), "/sys/block/md%u/md/component_size", minor(dev));
    }
    zuvo::core::UniqueFile fp(std::fopen(path, "re"));
    if (!fp) {
        return 0;
    }
    char buf[51];
    size_t n = std::fread(buf, 1, 50, fp.get());
    if (n == 50) {
        return 0;
    }
    buf[n] = '\0';
    return std::strtoull(buf, nullptr, 10) * 2;
}

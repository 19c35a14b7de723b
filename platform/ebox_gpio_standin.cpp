// The chip stand-in behind EBoxGpioWrite; the register model is described in ebox_gpio.h.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ebox_gpio.h"

namespace zuvo::platform::detail {

namespace {

using ChipState = std::map<std::string, std::string>;

// The chip is found by the folder that holds the attribute: ".../host3/zuvo_pm_gpio" gives
// "/.standin/ebox/host3".
std::string HostDir(const std::string &gpioPath)
{
    std::string parent = gpioPath.substr(0, gpioPath.find_last_of('/'));
    return std::string(kEBoxStandinDir) + "/" + parent.substr(parent.find_last_of('/') + 1);
}

// pread starts at offset 0 whatever the position of fd and does not move it. A read error ends the
// text as the end of the file does.
std::string ReadAll(int fd)
{
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = pread(fd, buf, sizeof(buf), static_cast<off_t>(text.size()))) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// A line without '=' is dropped, and since the state is written back whole, it disappears from the
// chip file too. The last of two lines with the same key wins, and a value may itself hold '='.
ChipState Parse(const std::string &text)
{
    ChipState state;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            state[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return state;
}

unsigned Get(const ChipState &state, const char *key)
{
    auto it = state.find(key);
    return it == state.end() ? 0 : static_cast<unsigned>(std::strtoul(it->second.c_str(), nullptr, 16));
}

void Set(ChipState &state, const char *key, unsigned value)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%x", value);
    state[key] = buf;
}

bool WriteText(const std::string &path, const std::string &text, int flags)
{
    int fd = open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

unsigned Bit(unsigned value, int bit)
{
    return (value >> bit) & 1u;
}

// The register a 3xxx read answers with.
unsigned Register3xxx(const ChipState &s, unsigned reg)
{
    unsigned off = Get(s, "power") ? 0 : 2;
    unsigned out = Get(s, "out");
    unsigned supplies = Get(s, "supplies");
    unsigned fans = Get(s, "fans");
    unsigned fanRegister = (fans << 2) | off;
    unsigned ledRegister = ((out & 0x1F) << 2) | off;
    switch (reg) {
    case 1:
        return fanRegister;
    case 3:
        return ledRegister;
    case 4:
        return (fans != 0 ? 1 : 0) | off | Bit(out, 5) << 3 | Bit(out, 10) << 4 | Bit(supplies, 0) << 5 |
               Bit(supplies, 1) << 6;
    case 5:
        return ((out >> 11) & 3) << 2 | Bit(out, 15) << 4 | (Get(s, "switch") & 1) << 5;
    case 6:
        return Get(s, "first") ? fanRegister : ledRegister;
    default:
        return 0;
    }
}

unsigned Apply3xxx(ChipState &s, unsigned value)
{
    // The zero test matters: 0 has no bits outside 7-9 either, but must be taken as an output
    // word. For example, 0x200 selects register 4, and 0x240 is an output word because bit 6 is
    // set.
    if (value != 0 && (value & ~0x380u) == 0) {
        Set(s, "sel", value >> 7);
    } else {
        unsigned old = Get(s, "out");
        // Needs the old output word, so it runs before out is replaced. Going from 0x40 to 0
        // toggles the power, going from 0 to 0x40 does not.
        if ((old & 0x40) && !(value & 0x40)) {
            Set(s, "power", Get(s, "power") ? 0 : 1);
        }
        Set(s, "out", value & 0xFFFF);
    }
    return Register3xxx(s, Get(s, "sel"));
}

unsigned Register9705(const ChipState &s, unsigned reg)
{
    switch (reg) {
    case 17:
        return Get(s, "r17") & 0xFF;
    case 18:
        return (Get(s, "fans") & 0x1F) | (Get(s, "power") ? 0x20 : 0) | (Get(s, "supplies") & 3) << 6;
    case 19:
        return Get(s, "switch") & 1;
    case 20:
        return Get(s, "r20") & 0xFF;
    default:
        return 0;
    }
}

// The previous word is kept in bus so that a falling strobe can be seen: 0x1310 then 0x1200
// latches 0 into register 20, and if bit 4 was latched there the power toggles. Repeating 0x1200
// latches nothing.
unsigned Apply9705(ChipState &s, unsigned word)
{
    unsigned reg = ((word >> 10) & 0xF) + 16;
    unsigned previous = Get(s, "bus");
    Set(s, "bus", word);
    bool strobeFalls = !(word & 0x100) && (previous & 0x100);
    if (strobeFalls && (reg == 17 || reg == 20)) {
        unsigned data = word & 0xFF;
        if (reg == 20 && (Get(s, "r20") & 0x10) && !(data & 0x10)) {
            Set(s, "power", Get(s, "power") ? 0 : 1);
        }
        Set(s, reg == 17 ? "r17" : "r20", data);
    }
    // Answered after the latch, so a read sees the data just written. 0x900 keeps bit 9 low and
    // addresses register 18; with bit 9 high the word itself comes back.
    return (word & 0x200) ? word : Register9705(s, reg);
}

size_t LineCount(const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "re");
    if (fp == nullptr) {
        return 0;
    }
    size_t lines = 0;
    for (int c; (c = std::fgetc(fp)) != EOF;) {
        lines += c == '\n';
    }
    std::fclose(fp);
    return lines;
}

}  // namespace

int EBoxGpioStandinWrite(const char *path, const char *text)
{
    char *end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 0);
    // The whole text must be one number of at most 32 bits, so even a trailing newline is refused.
    // errno is cleared above because strtoul sets it on overflow but does not reset it.
    if (end == text || *end != '\0' || errno != 0 || value > 0xFFFFFFFFul) {
        errno = EINVAL;
        return -1;
    }
    std::string dir = HostDir(path);
    std::string written = dir + "/written";
    int fd = open((dir + "/chip").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // No chip behind this attribute: it keeps what was written, as a plain file does.
        mkdir(kEBoxStandinDir, 0755);
        mkdir(dir.c_str(), 0755);
        char line[32];
        std::snprintf(line, sizeof(line), "0x%lx\n", value);
        WriteText(written, line, O_APPEND);
        return WriteText(path, text, O_TRUNC) ? static_cast<int>(std::strlen(text)) : -1;
    }
    // Other processes drive the same chip; each value is one step of its state.
    flock(fd, LOCK_EX);
    // Read only after the lock, which lasts until fd is closed at the end, so log, state and
    // answer of one value belong together.
    ChipState state = Parse(ReadAll(fd));
    if (FILE *fp = std::fopen((dir + "/refuse_after").c_str(), "re")) {
        unsigned long limit = 0;
        // Refused values are not logged, so the count stops at the limit: with 2, the first two
        // writes pass and the third and later ones fail.
        bool refuse = std::fscanf(fp, "%lu", &limit) == 1 && LineCount(written) >= limit;
        std::fclose(fp);
        if (refuse) {
            close(fd);
            errno = EINVAL;
            return -1;
        }
    }
    unsigned word = static_cast<unsigned>(value);
    unsigned answer = state["family"] == "9705" ? Apply9705(state, word) : Apply3xxx(state, word);
    std::string out;
    for (const auto &[key, v] : state) {
        out += key + "=" + v + "\n";
    }
    // The new text can be shorter than the old, so the file is emptied first, or an old tail would
    // stay behind it.
    bool ok = ftruncate(fd, 0) == 0 && pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
    char line[32];
    std::snprintf(line, sizeof(line), "0x%x\n", word);
    // ok comes last so that the write is still made after an earlier failure.
    ok = WriteText(written, line, O_APPEND) && ok;
    char reply[32];
    std::snprintf(reply, sizeof(reply), "gpio=0x%x\n", answer);
    std::string left = reply;
    if (FILE *fp = std::fopen((dir + "/answer").c_str(), "re")) {
        left.clear();
        for (int c; (c = std::fgetc(fp)) != EOF;) {
            left += static_cast<char>(c);
        }
        std::fclose(fp);
    }
    ok = WriteText(path, left, O_TRUNC) && ok;
    close(fd);
    if (!ok) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(std::strlen(text));
}

}  // namespace zuvo::platform::detail

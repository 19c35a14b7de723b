// Reads the power-on (isOff 0) or power-off list of "/etc/power_sched.conf": the lines after the list's header
// up to the next header, the end of the file or max entries. A line that does not begin with a digit is passed
// over; a number is unpacked byte by byte, the highest byte being the enabled flag, then mask, hour, minute.
// Returns the number of entries read; 0 when the file does not exist; -1 with 0x0900 (open failed) or 0x0A00
// (read failed, also after some entries), or without a code when the file lacks the list's header.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvocore/file.h"

using namespace zuvo::sched::autopower;

namespace {

// The number a line begins with, held at the limits of 32 bits (a longer number is no entry the file's writer
// could have made; holding it keeps the unpacking defined).
uint32_t LineNumber(const char *line)
{
    long long v = std::strtoll(line, nullptr, 10);
    if (v > UINT32_MAX) {
        v = UINT32_MAX;
    }
    return static_cast<uint32_t>(v);
}

} // namespace

int ZUVOAutoPowerConfGet(int isOff, int max, ZUVO_AUTOPOWER_SCHED *entries)
{
    ZUVLC_CHECK_ARG(entries != nullptr || max <= 0, -1);
    zuvo::core::UniqueFile fp(std::fopen(kConf, "re"));
    if (!fp) {
        if (errno == ENOENT) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    struct LineBuffer {
        char *p = nullptr;
        size_t cap = 0;
        ~LineBuffer() { std::free(p); }
    } buf;
    char *&raw = buf.p;
    auto next = [&]() { return getline(&buf.p, &buf.cap, fp.get()); };
    ssize_t n;
    const char *header = Header(isOff);
    while ((n = next()) > 0) {
        int len = n > INT_MAX ? INT_MAX : static_cast<int>(n);
        if (ZUVLCFileIsSectionLine(raw, len) == 1 && ZUVLCFileMatchSection(raw, len, header) == 1) {
            break;
        }
    }
    if (n <= 0) {
        if (std::ferror(fp.get())) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        }
        return -1;
    }
    int count = 0;
    while (count < max && (n = next()) > 0) {
        if (raw[0] == '[') {
            break;
        }
        if (!std::isdigit(static_cast<unsigned char>(raw[0]))) {
            continue;
        }
        uint32_t v = LineNumber(raw);
        entries[count].enabled = static_cast<uint8_t>(v >> 24);
        entries[count].mask = static_cast<uint8_t>(v >> 16);
        entries[count].hour = static_cast<uint8_t>(v >> 8);
        entries[count].minute = static_cast<uint8_t>(v);
        ++count;
    }
    // A read that broke off is no end of the list: the next rewrite would drop the entries after it.
    if (std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return count;
}

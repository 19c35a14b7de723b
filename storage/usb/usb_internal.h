// What the USB functions share: the tables' paths, the check on names read from them, and the lenient number
// reading of the kernel's device list.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/types.h>

namespace zuvo::storage::detail {

inline constexpr char kUsbTab[] = "/tmp/usbtab";
inline constexpr char kSataTab[] = "/tmp/satatab";
inline constexpr char kCardreaderTab[] = "/tmp/cardreader";
inline constexpr char kUsbDevices[] = "/proc/bus/usb/devices";
inline constexpr char kUsbMap[] = "/usr/zuvo/etc.defaults/usb.map";

// The hot-plug tables live in a world-writable folder and their names become "/dev/%s" and "/sys/block/%s"
// paths: only a plain file name may be one, never a path that climbs out of those folders.
inline bool IsPlainDeviceName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The number at the start of text after blanks, in base 10 or 16, stopping at the first other character and
// at maxDigits digits; 0 when there is none, INT_MAX when it does not fit.
inline int LeadingNumber(const char *text, int base, size_t maxDigits = SIZE_MAX)
{
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    long long value = 0;
    for (size_t n = 0; n < maxDigits && *text != '\0'; ++n, ++text) {
        int digit;
        char c = *text;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * base + digit;
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(value);
}

// Copies at most cbField - 1 bytes of text and ends them with a NUL (an empty text may have no data at all).
inline void CopyField(char *field, size_t cbField, std::string_view text)
{
    if (cbField == 0) {
        return;
    }
    size_t n = text.size() < cbField - 1 ? text.size() : cbField - 1;
    if (n > 0) {
        std::memcpy(field, text.data(), n);
    }
    field[n] = '\0';
}

// The line buffer of getline, freed with its holder whatever way the reader leaves.
class LineBuffer {
public:
    LineBuffer() = default;
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;
    ~LineBuffer() { std::free(line_); }

    // The length of the next line (its newline included), -1 at the end of the file or on an error.
    ssize_t Read(FILE *fp) { return getline(&line_, &cb_, fp); }
    char *get() const { return line_; }

private:
    char *line_ = nullptr;
    size_t cb_ = 0;
};

} // namespace zuvo::storage::detail

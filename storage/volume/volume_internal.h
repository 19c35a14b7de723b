// Number parsing shared by the volume-path parsers.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zuvo::storage::detail {

// atoi without its undefined overflow: leading blanks and a sign are taken, the value is clamped to int.
inline int VolumeAtoi(const char *s)
{
    errno = 0;
    long v = std::strtol(s, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// Reads an optional sign and at least one digit at p, as scanf's "%d" after its blanks; advances p past them.
// False (p unchanged) when there is no number.
inline bool VolumeReadInt(const char *&p, int &value)
{
    const char *q = p;
    if (*q == '+' || *q == '-') {
        ++q;
    }
    if (*q < '0' || *q > '9') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    p = end;
    return true;
}

}  // namespace zuvo::storage::detail

// Fixed-width fields of the space super block on an open disk positioned at the field: strings of a fixed
// width, zero-padded, and 32-bit integers, big-endian. Each helper moves exactly its width, so a block is
// encoded and decoded field by field and never depends on how a structure is laid out in memory.
// Each returns 0, or -1 for a bad argument or a short transfer (logged).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"

namespace zuvo::storage::detail {

// Reads or writes exactly n bytes, going on after a partial transfer; the count moved, or -1.
inline ssize_t SpaceBlockTransfer(int fd, void *buf, size_t n, bool write)
{
    size_t done = 0;
    auto *p = static_cast<unsigned char *>(buf);
    while (done < n) {
        ssize_t r = write ? ::write(fd, p + done, n - done) : ::read(fd, p + done, n - done);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        if (r == 0) {
            break;
        }
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace zuvo::storage::detail

// Reads a string field of width bytes into szBuf (which holds width bytes); the last byte is always NUL, so
// a reader takes at most width - 1 characters.
inline int ZUVOSpaceBlockStrRead(int fd, char *szBuf, int width)
{
    using zuvo::platform::Log;
    if (fd < 0 || szBuf == nullptr || width <= 0) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ssize_t r = zuvo::storage::detail::SpaceBlockTransfer(fd, szBuf, static_cast<size_t>(width), false);
    if (r != width) {
        Log(LOG_ERR, "%s:%d Failed to zuvo-block string: ret = %d(total should be %d), errno=%m", __FILE_NAME__,
            __LINE__, static_cast<int>(r), width);
        szBuf[0] = '\0';
        return -1;
    }
    szBuf[width - 1] = '\0';
    return 0;
}

// Reads a 32-bit integer. Modes 0 (the version word) and 1 (fields of a version-1 block) take the four bytes
// reversed when, read big-endian, the most significant byte is not 0: the oldest blocks were written least
// significant byte first. Modes 2 and 3 take the value as stored. A failed read stores 0.
inline int ZUVOSpaceBlockIntRead(int fd, int mode, int *pValue, int size)
{
    using zuvo::platform::Log;
    if (fd < 0 || pValue == nullptr || size != 4) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned char b[4];
    ssize_t r = zuvo::storage::detail::SpaceBlockTransfer(fd, b, sizeof(b), false);
    if (r != 4) {
        Log(LOG_ERR, "%s:%d Failed to zuvo-block int: ret = %d(total should be %d), errno=%m", __FILE_NAME__,
            __LINE__, static_cast<int>(r), size);
        *pValue = 0;
        return -1;
    }
    uint32_t v = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
    if ((mode == 0 || mode == 1) && b[0] != 0) {
        v = uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | uint32_t{b[0]};
    }
    *pValue = static_cast<int32_t>(v);
    return 0;
}

// Writes a string field of width bytes: the text and zero bytes up to the width (a text of width characters
// or more is cut so that the field still ends in NUL).
inline int ZUVOSpaceBlockStrWrite(int fd, const char *szBuf, int width)
{
    using zuvo::platform::Log;
    if (fd < 0 || szBuf == nullptr || width <= 0) {
        Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned char field[1024];
    if (width > static_cast<int>(sizeof(field))) {
        Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::memset(field, 0, static_cast<size_t>(width));
    std::memcpy(field, szBuf, strnlen(szBuf, static_cast<size_t>(width - 1)));
    ssize_t r = zuvo::storage::detail::SpaceBlockTransfer(fd, field, static_cast<size_t>(width), true);
    if (r != width) {
        Log(LOG_ERR, "%s:%d Failed to write string: ret = %d(total should be %d), errno=%m", __FILE_NAME__,
            __LINE__, static_cast<int>(r), width);
        return -1;
    }
    return 0;
}

// Writes a 32-bit integer, big-endian.
inline int ZUVOSpaceBlockIntWrite(int fd, int value)
{
    using zuvo::platform::Log;
    if (fd < 0) {
        Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return -1;
    }
    auto v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    ssize_t r = zuvo::storage::detail::SpaceBlockTransfer(fd, b, sizeof(b), true);
    if (r != 4) {
        Log(LOG_ERR, "%s:%d Failed to write string: ret = %d(total should be %d), errno=%m", __FILE_NAME__,
            __LINE__, static_cast<int>(r), 4);
        return -1;
    }
    return 0;
}

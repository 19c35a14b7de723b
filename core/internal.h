// Holders shared by every area of the core library (and usable by the other subsystems): each descriptor,
// stream and malloc'd block is owned by one of them, so every early return releases what it took.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/platform.h"
#include "zuvocore/err.h"

namespace zuvo::core {

// A file descriptor, closed on destruction unless released.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }
    // Closes now and reports the result, for callers that must know whether the last write reached the file.
    int close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

private:
    int fd_ = -1;
};

// A stdio stream, closed on destruction unless released.
struct FileCloser {
    void operator()(FILE *fp) const
    {
        int saved = errno;
        std::fclose(fp);
        errno = saved;
    }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// Closes the stream now and reports the result.
inline int CloseFile(UniqueFile &fp)
{
    return fp ? std::fclose(fp.release()) : 0;
}

// A malloc'd block, freed on destruction unless released.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using UniqueMalloc = std::unique_ptr<T, FreeDeleter>;

}  // namespace zuvo::core

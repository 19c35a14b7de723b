// Holders shared by every area of the core library (and usable by the other subsystems): each descriptor,
// stream and malloc'd block is owned by one of them, so every early return releases what it took.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

// Gives a free System V semaphore (value 1) its first value when the process that created the set died
// between creating and setting it; waits about a second for that creator first. 0 when the set has a value,
// kSemStatFailed or kSemSetFailed (errno set) when the set cannot be read or set.
constexpr int kSemStatFailed = -1;
constexpr int kSemSetFailed = -2;
int SemFirstValueEnsure(int semid);

namespace file {
class LineReader;
}

// A caller that reads the same small tables many times while it holds them still (a listing of the volumes
// reads the disk tables once per disk) may set, for its thread, a reader that gives a stream over its copy
// of a table: the core's line readers then open every file through it, and a NULL from it (errno set) is a
// file that cannot be opened. Returns the reader set before, which the caller puts back when it is done.
using TableReader = FILE *(*)(const char *path);
TableReader SetTableReader(TableReader reader);

// The safe rewrite: the new content goes to a temporary file "<path>.XXXXXX" beside the old one, which is
// flushed, synced, given the old file's owner and mode and then renamed over it, so that a reader sees the
// whole old file or the whole new one. Until Commit succeeds the old file is never touched; a rewrite that is
// not committed removes its temporary file.
class SafeRewrite {
public:
    SafeRewrite() = default;
    SafeRewrite(const SafeRewrite &) = delete;
    SafeRewrite &operator=(const SafeRewrite &) = delete;
    ~SafeRewrite() { Discard(); }

    // Creates the temporary file. old is the status of the old file, or NULL for a file that does not exist
    // yet (it then gets mode 0644 and the real user and group of the process). 0; -1 with 0x0900.
    int Begin(const char *path, const struct stat *old);
    // 0; -1 with 0x0B00.
    int Write(std::string_view text);
    // Writes a newline when the old content is not empty and its last line lacks one, before appending.
    int EndOldLastLine(const file::LineReader &reader);
    // Flush, sync, owner, mode (0x0B00), close (0x0B00) and rename (0x2800). 0; -1.
    int Commit();
    // Removes the temporary file; the old file stays as it was.
    void Discard();
    // The temporary file's stream, for writers of whole blocks (ZUVLCSzHash2File).
    FILE *Stream() const { return out_.get(); }

private:
    std::string path_;
    std::string tmpPath_;
    UniqueFile out_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    mode_t mode_ = 0644;
    // Whether the sandbox named fault plans of rewrites when this one began: its steps look for theirs only then.
    bool faultPlans_ = false;
};

}  // namespace zuvo::core

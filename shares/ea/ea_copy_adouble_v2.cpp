#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

namespace {

using zuvo::core::UniqueFd;

constexpr uint32_t kVersion1 = 0x00010000;
constexpr uint32_t kVersion2 = 0x00020000;
constexpr int kHeaderSize = 26;
constexpr int kDescSize = 12;
constexpr uint32_t kIdFork = 2;
constexpr uint32_t kIdFinder = 9;
constexpr uint32_t kFinderOffset = 50;
constexpr uint32_t kForkOffset = 82;
constexpr uint32_t kFinderSize = 32;
constexpr size_t kChunk = 16384;
constexpr char kBlankFork[] = "This resource fork intentionally left blank   ";

uint32_t Be32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void PutBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

bool ReadAt(int fd, void *buf, size_t n, off_t off)
{
    return n == 0 || ::pread(fd, buf, n, off) == static_cast<ssize_t>(n);
}

// -9 for a full disk, -13 for another write failure.
int WriteError()
{
    return errno == ENOSPC || errno == EDQUOT ? -9 : -13;
}

bool WriteAt(int fd, const void *buf, size_t n, off_t off)
{
    return ::pwrite(fd, buf, n, off) == static_cast<ssize_t>(n);
}

// -32 for the icon file's name, -33 for a name with a character FAT refuses; 0 otherwise.
int CheckFatName(const char *path)
{
    const char *name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    const char *bare = std::strncmp(name, "._", 2) == 0 ? name + 2 : name;
    if (strcasecmp(bare, "Icon\r") == 0) {
        return -32;
    }
    if (std::strpbrk(name, "\\/:*?\"><|\r\n") != nullptr) {
        return -33;
    }
    return 0;
}

struct Entry {
    uint32_t id;
    uint32_t offset;
    uint32_t length;
};

// The conversion proper; the caller removes the output when it fails.
int Convert(int fdSrc, int fdDst)
{
    unsigned char head[kHeaderSize];
    if (!ReadAt(fdSrc, head, sizeof(head), 0)) {
        return -5;
    }
    uint32_t version = Be32(head + 4);
    if (version == kVersion1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Apple double v1 doens't support now", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (version != kVersion2) {
        return -1;
    }
    int count = (head[24] << 8) | head[25];
    if (count != 2 && count != 13) {
        return -5;
    }
    std::vector<unsigned char> table(static_cast<size_t>(count) * kDescSize);
    if (!ReadAt(fdSrc, table.data(), table.size(), kHeaderSize)) {
        return -5;
    }
    const Entry *finder = nullptr;
    const Entry *fork = nullptr;
    std::vector<Entry> entries(static_cast<size_t>(count));
    std::vector<uint32_t> order;
    for (int i = 0; i < count; ++i) {
        const unsigned char *d = table.data() + i * kDescSize;
        entries[i] = {Be32(d), Be32(d + 4), Be32(d + 8)};
        if (entries[i].id == kIdFinder && finder == nullptr) {
            finder = &entries[i];
            order.push_back(kIdFinder);
        } else if (entries[i].id == kIdFork && fork == nullptr) {
            fork = &entries[i];
            order.push_back(kIdFork);
        }
    }
    // The output always describes both entries: an absent one becomes empty Finder information or an empty
    // fork, so that the file stays readable where it lands.
    if (finder == nullptr) {
        order.push_back(kIdFinder);
    }
    if (fork == nullptr) {
        order.push_back(kIdFork);
    }
    uint32_t forkLength = fork != nullptr ? fork->length : 0;
    if (forkLength > 62) {
        char text[sizeof(kBlankFork) - 1];
        if (!ReadAt(fdSrc, text, sizeof(text), static_cast<off_t>(fork->offset) + 16)) {
            return -5;
        }
        if (std::memcmp(text, kBlankFork, sizeof(text)) == 0) {
            forkLength = 0;
        }
    }

    std::array<unsigned char, kForkOffset + 2> out = {};
    std::memcpy(out.data(), head, 24);
    out[24] = 0;
    out[25] = 2;
    for (size_t i = 0; i < order.size(); ++i) {
        unsigned char *d = out.data() + kHeaderSize + i * kDescSize;
        bool isFinder = order[i] == kIdFinder;
        PutBe32(d, order[i]);
        PutBe32(d + 4, isFinder ? kFinderOffset : kForkOffset);
        PutBe32(d + 8, isFinder ? kFinderSize : forkLength);
    }
    if (finder != nullptr) {
        uint32_t n = std::min(finder->length, kFinderSize);
        if (!ReadAt(fdSrc, out.data() + kFinderOffset, n, finder->offset)) {
            return -5;
        }
    }
    if (!WriteAt(fdDst, out.data(), out.size(), 0)) {
        return WriteError();
    }
    std::vector<unsigned char> chunk(kChunk);
    for (uint32_t done = 0; done < forkLength;) {
        size_t n = std::min<size_t>(kChunk, forkLength - done);
        if (!ReadAt(fdSrc, chunk.data(), n, static_cast<off_t>(fork->offset) + done)) {
            return -5;
        }
        if (!WriteAt(fdDst, chunk.data(), n, static_cast<off_t>(kForkOffset) + done)) {
            return WriteError();
        }
        done += static_cast<uint32_t>(n);
    }
    // An older, longer file at the destination must not keep its tail behind the new content.
    off_t end = std::max<off_t>(static_cast<off_t>(out.size()), static_cast<off_t>(kForkOffset) + forkLength);
    if (::ftruncate(fdDst, end) != 0) {
        return WriteError();
    }
    return 0;
}

} // namespace

// Converts or copies an AppleDouble file. Mode 0 converts into an AppleDouble file for FAT (name checks
// first), 1 converts without them (into a resource side file), 2 copies the file as it is, 3 copies it after
// the name checks. The conversion keeps the Finder information and the resource fork as a two-entry file
// (a placeholder fork counts as empty); the output gets mode 0777 and is removed again when the conversion
// fails. A source that is missing, empty or not a regular file is nothing to do.
// Returns 0; -1 (missing argument, failed copy, another version than 2), -2 (a file did not open), -5 (other
// than 2 or 13 entries, or a short read), -9 (disk full), -13 (I/O error), -14 (mode), -32/-33 (refused name).
extern "C" int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode)
{
    using namespace zuvo::shares::ea;
    if (szSrc == nullptr || szDst == nullptr) {
        return -1;
    }
    if (mode == 0 || mode == 3) {
        int rc = CheckFatName(szDst);
        if (rc != 0) {
            return rc;
        }
    }
    struct stat st;
    if (::lstat(szSrc, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        return 0;
    }
    if (mode == 2 || mode == 3) {
        return CopySideFile(szSrc, szDst) == 0 ? 0 : -1;
    }
    UniqueFd fdSrc(OpenPlainForRead(szSrc));
    if (!fdSrc) {
        return -2;
    }
    ClearWriteTarget(szDst);
    UniqueFd fdDst(::open(szDst, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0777));
    struct stat dstSt;
    if (!fdDst || ::fstat(fdDst.get(), &dstSt) != 0 || !S_ISREG(dstSt.st_mode)) {
        return -2;
    }
    int rc = ::fchmod(fdDst.get(), 0777) == 0 ? Convert(fdSrc.get(), fdDst.get()) : -14;
    if (rc == 0 && fdDst.close() != 0) {
        rc = WriteError();
    }
    if (rc != 0) {
        ::unlink(szDst);
    }
    return rc;
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"
#include "shares/eastream/eastream_internal.h"

namespace {

using zuvo::core::UniqueFd;
using zuvo::platform::Log;

uint32_t Be32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Every attribute of the source's stream file set on the destination: the number that failed; 0 when there
// is no stream file; -1 when it does not open.
int StreamToXattrs(const char *src, const char *dst, int blMove)
{
    using namespace zuvo::shares::ea;
    UniqueFd fd(ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, src, ZUVO_EA_STREAM_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    ZUVOEASTREAM *stream = ZUVOEASOpen(fd.get(), ZUVO_EAS_LOCK_READ);
    if (stream == nullptr) {
        return -1;
    }
    int failed = 0;
    std::vector<unsigned char> value(1024);
    int count = zuvo::shares::eastream::AttrCount(stream);
    for (int i = 0; i < count; ++i) {
        const ZUVOEASENTRY &e = stream->pEntries[i];
        if (e.length > value.size()) {
            value.resize(e.length);
        }
        if (!zuvo::shares::eastream::ReadAt(fd.get(), value.data(), e.length, e.offset)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            ++failed;
            continue;
        }
        if (ZUVOEAXattrSet(dst, e.szName, value.data(), static_cast<int>(e.length), 0) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            ++failed;
        }
    }
    ZUVOEASClose(stream);
    if (blMove != 0 && failed == 0) {
        char side[ZUVO_EA_MAXPATH + 1];
        if (EAPath(ZUVO_EA_TYPE_FLAT, src, ZUVO_EA_STREAM_NAME, side, sizeof(side)) == 0) {
            ::unlink(side);
        }
    }
    return failed;
}

// The resource side file's fork and Finder information set as attributes. 0 (also without a side file); -1.
int ResourceToXattrs(const char *src, const char *dst, int blMove)
{
    using namespace zuvo::shares::ea;
    char side[ZUVO_EA_MAXPATH + 1];
    if (EAPath(ZUVO_EA_TYPE_FLAT, src, ZUVO_EA_RESOURCE_NAME, side, sizeof(side)) != 0) {
        return -1;
    }
    UniqueFd fd(OpenPlainForRead(side));
    if (!fd) {
        return errno == ENOENT ? 0 : (ZUVLC_ERR_SET(ZUVLC_ERR_OPEN), -1);
    }
    // Resource side files of this system hold two entries (Finder information and fork), those of the file
    // server up to nine: the first nine are looked at.
    unsigned char head[26];
    if (::pread(fd.get(), head, sizeof(head), 0) != static_cast<ssize_t>(sizeof(head)) ||
        Be32(head + 4) != 0x00020000 || ((head[24] << 8) | head[25]) < 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    int count = std::min((head[24] << 8) | head[25], 9);
    unsigned char table[9 * 12];
    ssize_t want = static_cast<ssize_t>(count) * 12;
    if (::pread(fd.get(), table, static_cast<size_t>(want), sizeof(head)) != want) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    const unsigned char *fork = nullptr;
    const unsigned char *finder = nullptr;
    for (int i = 0; i < count; ++i) {
        const unsigned char *d = table + i * 12;
        if (Be32(d) == 2 && fork == nullptr) {
            fork = d;
        } else if (Be32(d) == 9 && finder == nullptr) {
            finder = d;
        }
    }
    if (fork == nullptr || finder == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    uint32_t forkLength = Be32(fork + 8);
    // The length is the file's word, not a fact: a fork running past the end is a short read, found before
    // memory is taken for it.
    struct stat st;
    if (forkLength > 0 && (::fstat(fd.get(), &st) != 0 ||
                           static_cast<uint64_t>(Be32(fork + 4)) + forkLength > static_cast<uint64_t>(st.st_size))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (forkLength > 0) {
        std::vector<unsigned char> data(forkLength);
        if (::pread(fd.get(), data.data(), forkLength, Be32(fork + 4)) != static_cast<ssize_t>(forkLength)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_READ);
            return -1;
        }
        if (ZUVOEAXattrSet(dst, ZUVO_EA_RESOURCE_FORK_XATTR, data.data(), static_cast<int>(forkLength), 0) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
    }
    unsigned char info[ZUVO_EAS_FINDER_INFO_SIZE];
    if (::pread(fd.get(), info, sizeof(info), Be32(finder + 4)) != static_cast<ssize_t>(sizeof(info))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (ZUVOEAXattrSet(dst, ZUVO_EA_FINDER_INFO_XATTR, info, sizeof(info), 0) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    if (blMove != 0) {
        ::unlink(side);
    }
    return 0;
}

} // namespace

// Carries the flat side files of szSrc onto szDst as extended attributes (ext to HFS+): every attribute of
// the stream file, then the resource fork and Finder information of the resource side file; a move deletes
// the side files that were carried whole. Returns 0; -1 when the resource part failed; -1 minus the number of
// attributes that failed otherwise.
extern "C" int EACopyEAStream(const char *szSrc, const char *szDst, int blMove)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int failed = StreamToXattrs(szSrc, szDst, blMove);
    if (failed < 0) {
        failed = 1;
    }
    if (ResourceToXattrs(szSrc, szDst, blMove) != 0) {
        return -1;
    }
    return failed == 0 ? 0 : -1 - failed;
}

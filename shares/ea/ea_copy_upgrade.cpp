/*
 * Carries the stream and resource metadata of one file to another, choosing the route from the
 * pair of file system types. EACopyUpgrade is the dispatcher: side files and AppleDouble files go
 * to EACopyFile, EACopyEAStream, EACopyStreamToStream and EACopyStreamMerge, while the two routes
 * that start from HFS+ attributes on both-HFS+ or ext destinations are done here. Those two list
 * the source's attributes and read each through ReadXattr into one shared, growing buffer. On the
 * way to ext, Finder information and fork are held back for a single resource side file, and the
 * other attributes are written to the stream file as they come.
 */
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "shares/ea/ea_copy_internal.h"

namespace {

using zuvo::core::UniqueFd;
using zuvo::platform::Log;
using namespace zuvo::shares::ea;

// The value of one attribute of path into value (grown as needed). Its length; -1 (logged).
int ReadXattr(const char *path, const char *name, std::vector<unsigned char> *value)
{
    // A value too large for the buffer fails with ERANGE; its size is then asked for and the
    // buffer resized. A 5000-byte value met with 1024 bytes gives a resize to 5001 and is read on
    // the second attempt. The attribute may grow between the size query and the read, hence the
    // loop, and the limit of three keeps it from running on. Just the first n bytes of the buffer
    // belong to this value; what follows may be left from an earlier one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int n = ZUVOEAXattrGet(path, name, value->data(), static_cast<int>(value->size()));
        if (n >= 0) {
            return n;
        }
        if (errno != ERANGE) {
            break;
        }
        int size = ZUVOEAXattrGet(path, name, nullptr, 0);
        if (size < 0) {
            break;
        }
        try {
            value->resize(static_cast<size_t>(size) + 1);
        } catch (...) {
            // Without memory for the value, this attribute alone is given up: both callers count
            // it and go on to the next.
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return -1;
        }
    }
    Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to get EA(%s, %s). %m", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS, path,
        name);
    return -1;
}

// HFS+ to HFS+: every attribute of src set on dst. The number that failed.
int XattrsToXattrs(const char *src, const char *dst)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(16);
    if (list == nullptr || ZUVOEAXattrEnum(src, &list) != 0) {
        Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to get EA(%s). %m", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS, src);
        ZUVLCSzListFree(list);
        return 1;
    }
    // One failed attribute does not end the loop, so the destination may hold part of the set when
    // the result is not 0. A failed listing above counts as 1.
    int failed = 0;
    std::vector<unsigned char> value(1024);
    for (int i = 0; i < list->nItem; ++i) {
        const char *name = ZUVLCSzListGet(list, i);
        int n = ReadXattr(src, name, &value);
        if (n < 0) {
            ++failed;
            continue;
        }
        if (ZUVOEAXattrSet(dst, name, value.data(), n, 0) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to set EA(%s, %s). %m", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS,
                dst, name);
            ++failed;
        }
    }
    ZUVLCSzListFree(list);
    ::sync();
    return failed;
}

// Stores the high byte first whatever the host's byte order, as AppleDouble headers require: 50
// becomes 00 00 00 32 in hex.
void PutBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Makes one write at the current file position, so consecutive calls place their data back to
// back. A short count is reported as failure.
bool WriteAll(int fd, const void *buf, size_t n)
{
    return ::write(fd, buf, n) == static_cast<ssize_t>(n);
}

// The resource side file of dst from Finder information and fork. 0; -1.
int WriteResourceFile(const char *dst, const std::vector<unsigned char> &finder, const std::vector<unsigned char> &fork)
{
    char side[ZUVO_EA_MAXPATH + 1];
    // Must come before the open: O_TRUNC on a second name of another file would empty that file
    // too, and O_NOFOLLOW would refuse a link left there.
    if (EAPath(ZUVO_EA_TYPE_FLAT, dst, ZUVO_EA_RESOURCE_NAME, side, sizeof(side)) == 0) {
        ClearWriteTarget(side);
    }
    UniqueFd fd(ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, dst, ZUVO_EA_RESOURCE_NAME,
                           O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to open zuvoresource(%s). %m", __FILE_NAME__, __LINE__,
            ZUVLC_ERR_ARGS, dst);
        return -1;
    }
    // Zeroing supplies the high byte of the entry count, the padding, and Finder information that
    // is absent or shorter than 32 bytes.
    unsigned char head[84] = {};
    PutBe32(head, 0x00051607);
    PutBe32(head + 4, 0x00020000);
    std::memcpy(head + 8, "QUINTARA        ", 16);
    head[25] = 2;
    // Two 12-byte entries follow the 26-byte header, so Finder information starts at 50 and the
    // fork at 50 + 32 = 82. Both are described even when one is empty, because ResourceToXattrs
    // rejects a file lacking either. A 1000-byte fork gives a file of 1082 bytes, an empty one 84.
    PutBe32(head + 26, 9);
    PutBe32(head + 30, 50);
    PutBe32(head + 34, 32);
    PutBe32(head + 38, 2);
    PutBe32(head + 42, 82);
    PutBe32(head + 46, static_cast<uint32_t>(fork.size()));
    std::memcpy(head + 50, finder.data(), std::min<size_t>(finder.size(), 32));
    // The fork starts at offset 82, over the two bytes of padding after the Finder information.
    bool ok = fork.empty() ? WriteAll(fd.get(), head, sizeof(head))
                           : WriteAll(fd.get(), head, 82) && WriteAll(fd.get(), fork.data(), fork.size());
    if (!ok) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}

// HFS+ to ext: the attributes of src become dst's stream file and resource side file. The number that failed,
// or -1 when a side file could not be opened or written.
int XattrsToSideFiles(const char *src, const char *dst)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(16);
    if (list == nullptr || ZUVOEAXattrEnum(src, &list) != 0) {
        Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to get EA(%s). %m", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS, src);
        ZUVLCSzListFree(list);
        return 1;
    }
    int failed = 0;
    bool stop = false;
    std::vector<unsigned char> value(1024);
    std::vector<unsigned char> finder;
    std::vector<unsigned char> fork;
    // The flags tell an attribute that exists with an empty value from one that is absent; either
    // one present is enough for a resource side file.
    bool haveFinder = false;
    bool haveFork = false;
    UniqueFd fd;
    ZUVOEASTREAM *stream = nullptr;
    for (int i = 0; i < list->nItem && !stop; ++i) {
        const char *name = ZUVLCSzListGet(list, i);
        int n = ReadXattr(src, name, &value);
        if (n < 0) {
            ++failed;
            continue;
        }
        if (std::strcmp(name, ZUVO_EA_FINDER_INFO_XATTR) == 0) {
            finder.assign(value.begin(), value.begin() + n);
            haveFinder = true;
            continue;
        }
        if (std::strcmp(name, ZUVO_EA_RESOURCE_FORK_XATTR) == 0) {
            fork.assign(value.begin(), value.begin() + n);
            haveFork = true;
            continue;
        }
        // Opened at the first attribute that belongs in it, so a source with nothing but Finder
        // information and fork creates no stream file.
        if (stream == nullptr) {
            char side[ZUVO_EA_MAXPATH + 1];
            if (EAPath(ZUVO_EA_TYPE_FLAT, dst, ZUVO_EA_STREAM_NAME, side, sizeof(side)) == 0) {
                ClearWriteTarget(side);
            }
            fd.reset(ZUVOEAOpen(ZUVO_EA_TYPE_FLAT, dst, ZUVO_EA_STREAM_NAME,
                                O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK));
            stream = fd ? ZUVOEASOpen(fd.get(), ZUVO_EAS_LOCK_WRITE) : nullptr;
            if (stream == nullptr) {
                ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
                Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to open eastream(%s). %m", __FILE_NAME__, __LINE__,
                    ZUVLC_ERR_ARGS, dst);
                // Replaces the count gathered so far; stop also keeps the resource side file from
                // being written below.
                failed = -1;
                stop = true;
                break;
            }
        }
        if (ZUVOEASWrite(stream, name, value.data(), n, 0, 0) != n || ZUVOEASFlush(stream) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Fail to write eastream(%s). %m", __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS, dst);
            failed = -1;
            stop = true;
        }
    }
    // The stream works on fd, so it is closed first; fd itself closes on return.
    if (stream != nullptr) {
        ZUVOEASClose(stream);
    }
    ZUVLCSzListFree(list);
    // Waits until the loop is over because the header needs the fork's length and both values,
    // whichever order the attributes were listed in.
    if (!stop && (haveFinder || haveFork) && WriteResourceFile(dst, finder, fork) != 0) {
        return -1;
    }
    return failed;
}

int CopyBothSideFiles(const char *src, const char *dst, int blMove)
{
    // The resource file goes first, and its failure leaves the stream file alone. A result of -1
    // therefore means the resource step had succeeded, with its source already deleted on a move.
    if (EACopyFile(src, dst, ZUVO_EA_RESOURCE_NAME, blMove) != 0) {
        return -2;
    }
    return EACopyFile(src, dst, ZUVO_EA_STREAM_NAME, blMove) != 0 ? -1 : 0;
}

} // namespace

// The stream and resource part of a metadata copy, by the file systems of source and destination: flat side
// files copied, turned into extended attributes (HFS+), written into the AppleDouble file (FAT, NTFS) or
// merged from it, and attributes copied between HFS+ volumes or into side files. Returns 0; -1, or -2 when
// the first of two side-file copies failed.
extern "C" int EACopyUpgrade(const char *szSrc, const char *szDst, int blMove, int fsSrc, int fsDst)
{
    if (szSrc == nullptr || szDst == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int rc = 0;
    if (fsSrc == kFsExt) {
        // A failed upgrade is logged and does not change rc; the copy is still tried.
        if (ZUVOEAUpgrade(szSrc, ZUVO_EA_RESOURCE_NAME) < 0) {
            Log(LOG_ERR, "%s:%d Fail to upgrde ZuvoResource of %s." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szSrc,
                ZUVLC_ERR_ARGS);
        }
        if (ZUVOEAUpgrade(szSrc, ZUVO_EA_STREAM_NAME) < 0) {
            Log(LOG_ERR, "%s:%d Fail to upgrde eastream of %s." ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szSrc,
                ZUVLC_ERR_ARGS);
        }
        if (fsDst == kFsExt || fsDst == kFsCifs) {
            rc = CopyBothSideFiles(szSrc, szDst, blMove);
        } else if (fsDst == kFsHfsPlus) {
            rc = EACopyEAStream(szSrc, szDst, blMove) == 0 ? 0 : -1;
        } else if (IsAdoubleFs(fsDst)) {
            rc = EACopyStreamToStream(szSrc, szDst) == 0 ? 0 : -1;
        }
    } else if (fsSrc == kFsCifs || fsDst == kFsCifs) {
        // Reached for sources other than ext, and tested ahead of the HFS+ branches, so a CIFS end
        // means side files are copied even when the other end is HFS+.
        rc = CopyBothSideFiles(szSrc, szDst, blMove);
    } else if (fsSrc == kFsHfsPlus && fsDst == kFsHfsPlus) {
        rc = XattrsToXattrs(szSrc, szDst) == 0 ? 0 : -1;
    } else if (fsSrc == kFsHfsPlus && fsDst == kFsExt) {
        rc = XattrsToSideFiles(szSrc, szDst) == 0 ? 0 : -1;
    } else if (IsAdoubleFs(fsSrc) && fsDst == kFsExt) {
        rc = EACopyStreamMerge(szSrc, szDst) == 0 ? 0 : -1;
    }
    // A pair that no branch names arrives here with rc still 0 and nothing copied. Apart from the
    // -2 of CopyBothSideFiles, the helpers' differing failure codes have been reduced to -1.
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d " ZUVLC_ERR_FMT "Failed to cp [%s]->[%s]. %m", __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS,
            szSrc, szDst);
    }
    return rc;
}

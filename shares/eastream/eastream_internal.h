// Internals of the EA stream file: the big-endian fields of its 120-byte header image and of its entries.
// Every field is read and written byte by byte, so the layout never depends on this host's structures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvoshares/ea.h"

namespace zuvo::shares::eastream {

// Offsets in the header image.
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kFiller = 8;
inline constexpr size_t kDescCount = 24;
inline constexpr size_t kDesc = 26; // two descriptors of 12 bytes: id, offset, length
inline constexpr size_t kFinderInfo = 50;
inline constexpr size_t kAttrMagic = 84;
inline constexpr size_t kTotalSize = 92;
inline constexpr size_t kDataStart = 96;
inline constexpr size_t kDataLength = 100;
inline constexpr size_t kAttrCount = 118;
inline constexpr size_t kFirstRead = 82; // up to the end of the Finder information

inline constexpr uint32_t kAppleDoubleMagic = 0x00051607;
inline constexpr uint32_t kAppleDoubleVersion = 0x00020000;
inline constexpr uint32_t kAttrHeaderMagic = 0x41545452; // "ATTR"
inline constexpr uint32_t kEntryFinderInfo = 9;
inline constexpr uint32_t kEntryResourceFork = 2;
inline constexpr char kFillerText[] = "Mac OS X        ";
inline constexpr size_t kEntryFixed = 11; // offset, length, flags, name length

inline uint32_t Get32(const unsigned char *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint16_t Get16(const unsigned char *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void Put32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void Put16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// Header fields of a handle.
inline uint32_t DataStart(const ZUVOEASTREAM *s) { return Get32(s->header + kDataStart); }
inline uint32_t DataLength(const ZUVOEASTREAM *s) { return Get32(s->header + kDataLength); }
inline int AttrCount(const ZUVOEASTREAM *s) { return Get16(s->header + kAttrCount); }
inline void SetDataStart(ZUVOEASTREAM *s, uint32_t v) { Put32(s->header + kDataStart, v); }
inline void SetDataLength(ZUVOEASTREAM *s, uint32_t v) { Put32(s->header + kDataLength, v); }
inline void SetAttrCount(ZUVOEASTREAM *s, int v) { Put16(s->header + kAttrCount, static_cast<uint16_t>(v)); }
inline uint32_t DescId(const ZUVOEASTREAM *s, int i) { return Get32(s->header + kDesc + 12 * i); }
inline uint32_t DescOffset(const ZUVOEASTREAM *s, int i) { return Get32(s->header + kDesc + 12 * i + 4); }
inline uint32_t DescLength(const ZUVOEASTREAM *s, int i) { return Get32(s->header + kDesc + 12 * i + 8); }

// Bytes an entry with a name of nameLen bytes (NUL included) takes in the table: 11 + nameLen rounded up to a
// multiple of 4.
inline uint32_t EntrySize(unsigned nameLen)
{
    return (nameLen + 14u) & ~3u;
}

// The attribute header of a stream that has none yet, and an empty table (the fields after the Finder
// information of a new file).
void FillAttrHeader(ZUVOEASTREAM *s);
// The header image of a new, empty stream file.
void FillNewHeader(ZUVOEASTREAM *s);

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadAt(int fd, void *buf, size_t size, uint64_t offset);

// Frees the names of the table and the table.
void FreeEntries(ZUVOEASTREAM *s);

} // namespace zuvo::shares::eastream

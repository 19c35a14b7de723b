// The field order of each super-block layout, shared by the reader and the writer so that both sides of the
// format come from one table. Every layout begins with the 64-byte magic and the version word and ends with
// the RAID UUID count and the UUIDs (versions 2 to 5); the table lists what lies between.
#pragma once

#include <cstddef>
#include <span>

#include "zuvostorage/space_block.h"

namespace zuvo::storage::detail {

// The groups a field belongs to: a reader stores the integers of a group only after it read the group whole.
enum class BlockGroup { Space, LVM };

struct BlockField {
    BlockGroup group;
    size_t offset;  // of the member in ZUVO_BLOCK
    int width;      // string width, 0 for a 32-bit integer
};

#define ZUVO_BLOCK_STR(group, member) BlockField{BlockGroup::group, offsetof(ZUVO_BLOCK, member), sizeof(ZUVO_BLOCK::member)}
#define ZUVO_BLOCK_INT(group, member) BlockField{BlockGroup::group, offsetof(ZUVO_BLOCK, member), 0}

inline constexpr BlockField kBlockV1[] = {
    ZUVO_BLOCK_INT(Space, spaceType),  ZUVO_BLOCK_STR(Space, szReference), ZUVO_BLOCK_INT(LVM, hasLVM),
    ZUVO_BLOCK_STR(LVM, szVGPath),     ZUVO_BLOCK_STR(LVM, szVGUUID),      ZUVO_BLOCK_INT(LVM, designedPVCount),
};
inline constexpr BlockField kBlockV3[] = {
    ZUVO_BLOCK_INT(Space, spaceType), ZUVO_BLOCK_STR(Space, szReference), ZUVO_BLOCK_INT(Space, crossEBox),
    ZUVO_BLOCK_INT(LVM, hasLVM),      ZUVO_BLOCK_STR(LVM, szVGPath),      ZUVO_BLOCK_STR(LVM, szVGUUID),
    ZUVO_BLOCK_INT(LVM, designedPVCount),
};
inline constexpr BlockField kBlockV4[] = {
    ZUVO_BLOCK_INT(Space, spaceType),       ZUVO_BLOCK_STR(Space, szReference), ZUVO_BLOCK_STR(Space, szReuseSpaceId),
    ZUVO_BLOCK_STR(Space, szDesc),          ZUVO_BLOCK_INT(Space, crossEBox),   ZUVO_BLOCK_INT(LVM, hasLVM),
    ZUVO_BLOCK_STR(LVM, szVGPath),          ZUVO_BLOCK_STR(LVM, szVGUUID),      ZUVO_BLOCK_INT(LVM, designedPVCount),
};
inline constexpr BlockField kBlockV5[] = {
    ZUVO_BLOCK_INT(Space, spaceType),    ZUVO_BLOCK_STR(Space, szReference), ZUVO_BLOCK_STR(Space, szReuseSpaceId),
    ZUVO_BLOCK_STR(Space, szDesc),       ZUVO_BLOCK_INT(Space, crossEBox),   ZUVO_BLOCK_INT(Space, cacheMode),
    ZUVO_BLOCK_STR(Space, szCacheUUID),  ZUVO_BLOCK_INT(LVM, hasLVM),        ZUVO_BLOCK_STR(LVM, szVGPath),
    ZUVO_BLOCK_STR(LVM, szVGUUID),       ZUVO_BLOCK_INT(LVM, designedPVCount),
};

#undef ZUVO_BLOCK_STR
#undef ZUVO_BLOCK_INT

inline constexpr int kBlockUUIDWidth = 64;

struct BlockLayout {
    std::span<const BlockField> fields;
    bool hasRAIDs;
    int intMode;  // of ZUVOSpaceBlockIntRead
};

// The layout a reader finds under version 1 to 5.
inline BlockLayout BlockReadLayout(int version)
{
    switch (version) {
    case 1:
        return {kBlockV1, false, 1};
    case 2:
        return {kBlockV1, true, 2};
    case 3:
        return {kBlockV3, true, 3};
    case 4:
        return {kBlockV4, true, 3};
    default:
        return {kBlockV5, true, 3};
    }
}

// The version a block is written under: versions 1 and 2 have no layout of their own in the writer and go
// out as version 5 with their fields; 3 and 5 keep theirs, and any other value (the clear, version 0) takes
// the version-4 layout under its own number.
inline int BlockWriteVersion(int version)
{
    return version == 1 || version == 2 ? 5 : version;
}

inline std::span<const BlockField> BlockWriteFields(int writeVersion)
{
    return writeVersion == 3 ? std::span<const BlockField>(kBlockV3)
           : writeVersion == 5 ? std::span<const BlockField>(kBlockV5)
                               : std::span<const BlockField>(kBlockV4);
}

inline char *BlockStr(ZUVO_BLOCK *pBlock, const BlockField &f)
{
    return reinterpret_cast<char *>(pBlock) + f.offset;
}
inline int *BlockInt(ZUVO_BLOCK *pBlock, const BlockField &f)
{
    return reinterpret_cast<int *>(reinterpret_cast<char *>(pBlock) + f.offset);
}

}  // namespace zuvo::storage::detail

// The file-system table shared by the file-system functions: names, ids and statfs magic numbers.
#pragma once

#include <cstdint>
#include <cstring>

namespace zuvo::storage::detail {

// The names of the file-system ids, in id order; each takes 10 bytes in the appliance's own table.
inline constexpr char kFsNames[9][10] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs",
                                         "cifs", "hfsplus", "iso9660", "udf"};

// The id that a statfs magic number stands for, -1 for a file system this system does not know.
inline int FsIdFromMagic(long fType)
{
    switch (static_cast<uint32_t>(fType)) {
    case 0x25521814:
        return 0;
    case 0x4D44:
        return 1;
    case 0xEF53:      // ext2, ext3 and ext4
    case 0x6969:      // NFS
    case 0x01021994:  // tmpfs
        return 2;
    case 0x5346544E:  // NTFS
    case 0x65735546:  // FUSE, as the user-space NTFS drivers mount
        return 4;
    case 0xFF534D42:
        return 5;
    case 0x482B:
        return 6;
    case 0x9660:
        return 7;
    case 0x15013346:
        return 8;
    default:
        return -1;
    }
}

inline bool MountIsAufs(const char *type)
{
    return type != nullptr && std::strcmp(type, "aufs") == 0;
}

}  // namespace zuvo::storage::detail

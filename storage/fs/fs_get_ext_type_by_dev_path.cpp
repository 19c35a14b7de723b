// Tells ext3, ext4 and HFS Plus apart by the super block of a device (the area from byte 1024).
// Returns ZUVO_FS_EXT3, ZUVO_FS_EXT4 or ZUVO_FS_HFSPLUS; -1 (0x0900, 0x2A00, 0x0A00, 0xD900).
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "zuvocore/err.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOFSGetExtTypeByDevPath(const char *szDevPath)
{
    ZUVLC_CHECK_ARG_TEXT(szDevPath != nullptr, "((void *)0) != szDevPath", -1);
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    if (lseek(fd.get(), 1024, SEEK_SET) != 1024) {
        ZUVLC_ERR_SET(0x2A00);
        return -1;
    }
    unsigned char sb[256];
    if (read(fd.get(), sb, sizeof(sb)) != static_cast<ssize_t>(sizeof(sb))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    // HFS Plus and HFSX volume headers carry a big-endian signature; ext keeps its magic little-endian.
    if (sb[0] == 0x48 && (sb[1] == 0x2B || sb[1] == 0x58)) {
        return ZUVO_FS_HFSPLUS;
    }
    if (sb[56] == 0x53 && sb[57] == 0xEF) {
        uint32_t incompat = uint32_t{sb[96]} | uint32_t{sb[97]} << 8 | uint32_t{sb[98]} << 16 | uint32_t{sb[99]} << 24;
        return (incompat & 0x40) ? ZUVO_FS_EXT4 : ZUVO_FS_EXT3;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
    return -1;
}

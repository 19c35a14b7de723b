// The bytes of a disk from its super block at 0x5000 on: read into a super block, which is then freed.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "zuvostorage/space_block.h"

int zuvo::fuzz::SpaceBlock(const uint8_t *data, size_t size)
{
    static bool placed = false;
    if (!placed) {
        // sda is an internal bay, so the reader takes it.
        const char conf[] = "usbportcfg=\"0x30000\"\nesataportcfg=\"0x10\"\ninternalportcfg=\"0xf\"\n";
        WriteInput("/etc.defaults/zuvoinfo.conf", reinterpret_cast<const uint8_t *>(conf), sizeof(conf) - 1);
        placed = true;
    }
    std::vector<uint8_t> disk(ZUVO_SPACE_BLOCK_OFFSET + size, 0);
    std::copy(data, data + size, disk.begin() + ZUVO_SPACE_BLOCK_OFFSET);
    WriteInput("/dev/sda", disk.data(), disk.size());
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    ZUVOSpaceDiskBlockGet("/dev/sda", block);
    ZUVOSpaceBlockFree(block);
    return 0;
}

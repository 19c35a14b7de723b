// What the RAID tool prints for a member's md superblock ("mdadm -E"), read into the superblock record.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/raid.h"

int zuvo::fuzz::RaidSuperblock(const uint8_t *data, size_t size)
{
    std::string output = std::string(kWorkDir) + "/mdadm.out";
    static bool placed = false;
    if (!placed) {
        PlaceTool("/sbin/mdadm", output);
        placed = true;
    }
    WriteInput(output, data, size);
    RAID_SUPERBLOCK sb{};
    ZUVORAIDSuperblockGet("/dev/sda5", &sb);
    return 0;
}

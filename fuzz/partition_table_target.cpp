// A disk's partition table: the first sector as the disk holds it, and the partitioning tool's listing of a
// partition, both from the same input.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/partition.h"

int zuvo::fuzz::PartitionTable(const uint8_t *data, size_t size)
{
    std::string listing = std::string(kWorkDir) + "/sfdisk.out";
    static bool placed = false;
    if (!placed) {
        PlaceTool("/sbin/sfdisk", listing);
        placed = true;
    }
    std::string disk = "/dev/sdz";
    WriteInput(disk, data, size);
    int type = 0;
    ZUVOPartitionTableTypeGet(disk.c_str(), &type);
    WriteInput(listing, data, size);
    unsigned long long start = 0;
    unsigned int id = 0;
    ZUVOPartitionInfoGet(3, "sda", &start, &id);
    return 0;
}

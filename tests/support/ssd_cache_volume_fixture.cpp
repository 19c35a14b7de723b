/*
 * Builds a four-disk appliance in which one mirror carries a volume and a second mirror serves as
 * its SSD cache. Port maps and disks come first, then the two md arrays, then a hand-written space
 * map that describes the same arrays. The pieces are tied together only by matching device paths
 * and UUID strings, so a change to one has to be made in the others.
 */
#include "tests/support/ssd_cache_volume_fixture.h"

#include "tests/support/md_tree.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

namespace zuvo::test {

void AddVolumeWithSSDCacheSpace(const std::string &md3State)
{
    // Four internal bits, 0xf, for the four disks sda to sdd; no USB or eSATA ports.
    SetPortMaps(0, 0, 0xf);
    SetRaidSupport(true);
    for (std::string disk : {"sda", "sdb", "sdc", "sdd"}) {
        AddDisk(disk, 64ULL << 20);
        AddPartition(disk, 1, 32ULL << 20);
        AddPartition(disk, 3, 32ULL << 20);
    }
    // The arrays carry the UUIDs the map names, as arrays the map was written from do.
    md::Array md2 = MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}});
    md2.uuid = "uuid-of-md2";
    AddRaid(md2);
    // Both members get the same state, so a caller can make the whole cache array differ from
    // "in_sync" while md2 stays in sync.
    md::Array md3 = MdArray(3, "raid1", 2, {{"sdc1", md3State, "0"}, {"sdd1", md3State, "1"}});
    md3.uuid = "uuid-of-md3";
    AddRaid(md3);
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/md2\" reference=\"/volume1\" ><device><raid path=\"/dev/md2\" uuid=\"uuid-of-md2\" "
              "level=\"raid1\" version=\"1.2\"></raid></device><reference><volume path=\"/volume1\" "
              "dev_path=\"/dev/md2\"></volume></reference></space>\n"
              "<space path=\"/dev/md3\" reference=\"@ssd_cache:uuid-of-md2\" ><device><raid path=\"/dev/md3\" "
              "uuid=\"uuid-of-md3\" level=\"raid1\" version=\"1.2\"></raid></device><reference></reference>"
              "</space>\n</spaces>\n");
}

}  // namespace zuvo::test

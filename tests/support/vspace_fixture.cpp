/*
 * Sets up volume spaces on mirrors and returns the listing's record of one of them, along with the
 * layers' status files as text. AddVolumeSpaces writes the settings, the arrays and the space map,
 * so it has to run before a ListedSpace looks a space up.
 */
#include "tests/support/vspace_fixture.h"

#include <gtest/gtest.h>

#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"

namespace zuvo::test {

void AddVolumeSpaces(const std::vector<std::pair<int, int>> &mdAndVolume)
{
    SetPortMaps(0, 0, 0xff);
    SetRaidSupport(true);
    SetDefaultsKey("supportsnapshot", "yes");
    SetConfigKey("enable_snapshot_origin", "yes");
    MakeDirs("/etc/space");
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";
    // The letter runs on across the pairs, so no two mirrors share a disk: the first gets sda3 and
    // sdb3, the second sdc3 and sdd3. The letters last for 13 pairs.
    char disk = 'a';
    for (const auto &[md, vol] : mdAndVolume) {
        std::string path = "/dev/md" + std::to_string(md);
        std::string volume = "/volume" + std::to_string(vol);
        std::string first = std::string("sd") + disk++ + "3";
        std::string second = std::string("sd") + disk++ + "3";
        AddRaid(MdArray(md, "raid1", 2, {{first, "in_sync", "0"}, {second, "in_sync", "1"}}));
        map += "<space path=\"" + path + "\" reference=\"" + volume + "\" ><device><raid path=\"" + path +
               "\" uuid=\"uuid-of-md" + std::to_string(md) +
               "\" level=\"raid1\" version=\"1.2\"></raid></device><reference><volume path=\"" + volume +
               "\" dev_path=\"" + path + "\"></volume></reference></space>\n";
    }
    WriteFile("/tmp/space/space_mapping.xml", map + "</spaces>\n");
}

ListedSpace::ListedSpace(const char *szPath)
{
    // The failure does not stop the test, and p stays null, so a caller must check p before using
    // it.
    if (ZUVOSpaceInfoGet(szPath, &list) != 1 || list == nullptr) {
        ADD_FAILURE() << "no space " << szPath;
        return;
    }
    p = list;
}

ListedSpace::~ListedSpace()
{
    // p points into the list and is not freed on its own; records taken from it end with the
    // holder.
    ZUVOSpaceInfoListFree(list);
}

std::string LayerStatusFile()
{
    return Exists("/tmp/vspace_layer.status") ? ReadFile("/tmp/vspace_layer.status") : "";
}

std::string LayerArchiveFile()
{
    return Exists("/etc/space/vspace_layer.conf") ? ReadFile("/etc/space/vspace_layer.conf") : "";
}

}  // namespace zuvo::test

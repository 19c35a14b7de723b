// Fixture helpers for virtual-space layers: volume spaces on mirrors as the space listing finds them (the
// space map and the arrays), read back as records, and the status files of the layers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zuvostorage/space.h"

namespace zuvo::test {

// Volumes "/volume<v>" on mirrors "/dev/md<m>" of two partitions of their own, one per (m, v); the space
// map lists them with the array UUIDs "uuid-of-md<m>". Snapshots are supported and switched on.
void AddVolumeSpaces(const std::vector<std::pair<int, int>> &mdAndVolume);

// The listing's record of the space at szPath (freed with the holder); the test fails when there is none.
struct ListedSpace {
    SPACE_INFO *list = nullptr;
    SPACE_INFO *p = nullptr;
    explicit ListedSpace(const char *szPath);
    ~ListedSpace();
    ListedSpace(const ListedSpace &) = delete;
    ListedSpace &operator=(const ListedSpace &) = delete;
};

// "/tmp/vspace_layer.status" and its archive "/etc/space/vspace_layer.conf", "" when missing.
std::string LayerStatusFile();
std::string LayerArchiveFile();

}  // namespace zuvo::test

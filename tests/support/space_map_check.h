// What the space map and the space meta status file hold, read back with the system's own readers, in a form
// tests compare: spaces by path with their arrays and LVs sorted, meta entries as "path|desc|reuse id".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zuvo::test {

struct MapSpace {
    std::string path;
    std::string reference;
    int type = 0;
    std::vector<std::string> arrays; // array paths, sorted; an array the map lists twice shows twice
    std::vector<std::string> lvs;    // "<kind> <reference path> <device>", sorted
    bool operator==(const MapSpace &) const = default;
};

void PrintTo(const MapSpace &space, std::ostream *os);

// The spaces of "/tmp/space/space_mapping.xml" sorted by path; readable is false when the parser refused it.
struct MapContent {
    bool readable = false;
    std::vector<MapSpace> spaces;
};
MapContent ReadSpaceMap();
// The paths of the spaces in that map.
std::vector<std::string> MapSpacePaths();
// Arrays that two records of the map (or one record twice) list.
std::vector<std::string> ArraysListedTwice();
// The entries of "/tmp/space/space_meta.status", sorted.
std::vector<std::string> MetaEntries();
// The paths of the spaces the listing shows (every type), sorted; "failed" when the listing fails.
std::vector<std::string> ListedSpacePaths();

} // namespace zuvo::test

// What another user can leave at a fixed name in world-writable /tmp before root uses it: a file of their
// own, a symbolic link or a hard link to a file of root's. Tests plant each kind and check that root
// neither trusts nor changes it.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

enum class Planted { kForeignFile, kLinkToRootFile, kHardLinkToRootFile };

// Root's file that the links lead to (in /tmp, so that a hard link can be made).
inline constexpr char kPlantedTarget[] = "/tmp/planted.target";

// The kinds this sandbox can plant. Another user's file comes only from a launcher that runs as the real root;
// without it that row is left out and the running case is marked skipped, with the reason, while its other
// rows still run (and a failure among them still fails it).
std::vector<Planted> PlantableKinds();
const char *PlantedName(Planted kind);

// Plants kind at path holding content (the links: root's target file holds it).
void Plant(Planted kind, const std::string &path, const std::string &content);
// True when path is still what Plant left, holding content (and the target still holds it).
bool StillPlanted(Planted kind, const std::string &path, const std::string &content);
// Removes what Plant left at path and the target.
void Unplant(Planted kind, const std::string &path);

} // namespace zuvo::test

/*
 * Plants, checks and removes the names that another user could leave for root. Both kinds of link
 * share one target file, so plant only one link at a time, and give Unplant the same kind and path
 * that Plant got.
 */
#include "tests/support/planted_name.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"

namespace zuvo::test {

std::vector<Planted> PlantableKinds()
{
    std::vector<Planted> kinds{Planted::kLinkToRootFile, Planted::kHardLinkToRootFile};
    if (HaveForeignFile()) {
        kinds.insert(kinds.begin(), Planted::kForeignFile);
    } else {
        SkipWithoutForeignFile();
    }
    return kinds;
}

const char *PlantedName(Planted kind)
{
    switch (kind) {
    case Planted::kForeignFile:
        return "another user's file";
    case Planted::kLinkToRootFile:
        return "a link to a file of root's";
    case Planted::kHardLinkToRootFile:
        return "a second name of a file of root's";
    }
    return "?";
}

void Plant(Planted kind, const std::string &path, const std::string &content)
{
    switch (kind) {
    case Planted::kForeignFile:
        PlantForeignFile(path);
        WriteFile(path, content); // through the bind: the other user's file holds it
        break;
    case Planted::kLinkToRootFile:
        WriteFile(kPlantedTarget, content);
        // Like link below, symlink fails when path already exists, so the name has to be free.
        ASSERT_EQ(symlink(kPlantedTarget, path.c_str()), 0) << path;
        break;
    case Planted::kHardLinkToRootFile:
        WriteFile(kPlantedTarget, content);
        ASSERT_EQ(link(kPlantedTarget, path.c_str()), 0) << path;
        break;
    }
}

bool StillPlanted(Planted kind, const std::string &path, const std::string &content)
{
    struct stat st;
    // lstat looks at the name itself; stat would follow a symbolic link and report root's target
    // instead.
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    switch (kind) {
    case Planted::kForeignFile:
        return S_ISREG(st.st_mode) && st.st_uid != getuid() && ReadFile(path) == content;
    case Planted::kLinkToRootFile:
        return S_ISLNK(st.st_mode) && ReadFile(kPlantedTarget) == content;
    case Planted::kHardLinkToRootFile:
        // The two names are path and the target. Had path been replaced by a new file, its link
        // count would be 1.
        return S_ISREG(st.st_mode) && st.st_nlink == 2 && ReadFile(kPlantedTarget) == content;
    }
    return false;
}

void Unplant(Planted kind, const std::string &path)
{
    if (kind == Planted::kForeignFile) {
        // The foreign file is bound over path, and a mount point cannot be unlinked until it is
        // unmounted.
        umount(path.c_str());
    }
    unlink(path.c_str());
    unlink(kPlantedTarget);
}

} // namespace zuvo::test

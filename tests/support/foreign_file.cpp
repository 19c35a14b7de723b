#include "tests/support/foreign_file.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

bool HaveForeignFile()
{
    struct stat st;
    return stat(kForeignFile, &st) == 0 && st.st_uid != getuid();
}

void SkipWithoutForeignFile()
{
    if (!HaveForeignFile()) {
        GTEST_SKIP() << "the row of another user's file did not run: it needs the launcher to run as the real root";
    }
}

void SkipWithoutForeignDir()
{
    if (!HaveForeignDir()) {
        GTEST_SKIP() << "the row of another user's folder did not run: it needs the launcher to run as the real root";
    }
}

void PlantForeignFile(const std::string &path)
{
    if (!Exists(path)) {
        WriteFile(path, "");
    }
    ASSERT_EQ(mount(kForeignFile, path.c_str(), nullptr, MS_BIND, nullptr), 0) << path;
}

bool HaveForeignDir()
{
    struct stat st;
    return stat(kForeignDir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid != getuid();
}

void PlantForeignDir(const std::string &path)
{
    MakeDirs(path);
    ASSERT_EQ(mount(kForeignDir, path.c_str(), nullptr, MS_BIND, nullptr), 0) << path;
}

} // namespace zuvo::test

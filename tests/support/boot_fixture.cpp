/*
 * Puts a sandbox into the state of an appliance that did or did not boot from USB, and writes the
 * checksum lists and version files that go with it. A list is built bottom up: ChecksumOf runs the
 * checksum program on a file, ChecksumLine adds the size, position and sample sum, and
 * ChecksumTotals parses the finished lines again to add up their columns. The lines must therefore
 * be complete before the totals are made.
 */
#include "tests/support/boot_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

void SetUsbBoot(bool usbBoot, bool withFlag, const std::string &flagText)
{
    WriteFile("/.standin/proc/sys/kernel/zuvo_dyn_module", usbBoot ? "1\n" : "0\n");
    if (withFlag) {
        WriteFile(kInstallFlag, flagText);
    } else {
        unlink(kInstallFlag);
    }
}

void InstallChecksumTool()
{
    InstallScriptTool("/usr/bin/cksum", "exec '" + BuiltProgram("tests/cksum_standin") + "' \"$@\"");
}

std::pair<std::string, std::string> ChecksumOf(const std::string &path)
{
    // Only the first two words of the output are read; the name that follows them is dropped.
    RunResult r = RunProgram({BuiltProgram("tests/cksum_standin"), "-o", "3", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string crc, size;
    in >> crc >> size;
    return {crc, size};
}

std::string ChecksumLine(const std::string &dir, const std::string &name, long long offset)
{
    std::string path = dir + "/" + name;
    struct stat st;
    // Uses lstat so that a link is described itself: its size is the length of its target text,
    // and the file it points to is not read.
    if (lstat(path.c_str(), &st) != 0) {
        ADD_FAILURE() << "no fixture file " << path;
        return {};
    }
    std::string crc = "0";
    long long size = 0;
    long long sum = 0;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        sum = S_ISBLK(st.st_mode) ? 2552 : S_ISCHR(st.st_mode) ? 1814 : 1824;
    } else if (S_ISLNK(st.st_mode)) {
        size = st.st_size;
        sum = offset;
    } else if (st.st_size == 0) {
        // An empty file still gets its CRC from the tool, but its size stays 0, so its position
        // field equals the offset.
        crc = ChecksumOf(path).first;
        sum = 2767;
    } else {
        crc = ChecksumOf(path).first;
        size = st.st_size;
        std::string data = ReadFile(path);
        long long at = offset;
        // Moves a four-byte sample that would pass the end of the file. With size 9 and offset 7
        // it starts at 3 and sums bytes 3 to 6; with size 5 and offset 2 it starts at 1. The
        // position field below still uses the offset as given.
        if (at + 4 > size) {
            at = at > 3 ? at - 4 : (size > 3 ? size - 4 : 0);
        }
        for (long long i = at; i < at + 4 && i < size; ++i) {
            sum += static_cast<unsigned char>(data[i]);
        }
    }
    return crc + " " + std::to_string(size) + " " + name + " " + std::to_string(offset + size) + " " +
           std::to_string(sum) + "\n";
}

std::string ChecksumTotals(const std::string &lines)
{
    long long sizes = 0, positions = 0, sums = 0;
    std::istringstream in(lines);
    std::string crc, name;
    long long size, position, sum;
    // Reading stops at the first line that does not yield five fields, so a name with a space in
    // it ends the sums early. An empty list gives three zeros.
    while (in >> crc >> size >> name >> position >> sum) {
        sizes += size;
        positions += position;
        sums += sum;
    }
    return "#Zuvocksum " + std::to_string(sizes) + " " + std::to_string(positions) + " " + std::to_string(sums) + "\n";
}

std::string ChecksumList(const std::string &dir, const std::vector<std::string> &names, bool withTotals)
{
    std::string lines;
    for (const auto &name : names) {
        lines += ChecksumLine(dir, name, 0);
    }
    return withTotals ? lines + ChecksumTotals(lines) : lines;
}

bool SyslogHasLine(const std::string &prefix, const std::string &ending)
{
    for (const auto &t : SyslogTexts()) {
        // The length test keeps prefix and ending from sharing characters: "ab" and "bc" do not
        // match "abc".
        if (t.size() >= prefix.size() + ending.size() && t.compare(0, prefix.size(), prefix) == 0 &&
            t.compare(t.size() - ending.size(), ending.size(), ending) == 0) {
            return true;
        }
    }
    return false;
}

void WriteVersions(const std::string &dir, int installedBuild, int updateBuild)
{
    // Both sides get the same unique name and the same major and minor version, so the build
    // numbers alone decide which one is newer.
    WriteFile("/etc.defaults/zuvoinfo.conf", "unique=\"zuvo_ppc_t1\"\n");
    WriteFile("/etc.defaults/VERSION", "majorversion=\"4\"\nminorversion=\"0\"\nbuildphase=\"0\"\nbuildnumber=\"" +
                                           std::to_string(installedBuild) + "\"\nsmallfixnumber=\"0\"\n");
    WriteFile(dir + "/VERSION", "unique=\"zuvo_ppc_t1\"\nmajorversion=\"4\"\nminorversion=\"0\"\nbuildphase=\"0\"\n"
                                "buildnumber=\"" +
                                    std::to_string(updateBuild) +
                                    "\"\nextractsize=\"1000\"\npackageextractsize=\"10\"\nindexdbextractsize=\"10\"\n");
}

} // namespace zuvo::test

// What the partition functions share: the table of layouts that the appliance's disks have carried, and
// the runner of the partitioning tool's command lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zuvocore/proc.h"
#include "zuvostorage/partition.h"

namespace zuvo::storage::detail {

inline constexpr unsigned long long kRestOfDisk = ~0ULL;

struct PartitionLayout {
    int version;
    int raid;                     // 1 for models with RAID support
    unsigned long long p1Size;    // the -z values of creation
    unsigned long long p2Size;
    unsigned long long gap;       // the -j value before partition 3
    PARTITION_ENTRY p1;
    PARTITION_ENTRY p2;
    PARTITION_ENTRY p3;
    int buildin;                  // the model's "support_buildin_storage"
    int reserved;
};

// The layouts in the order they are matched; persistent facts of the disks, so never reorder or change them.
inline constexpr PartitionLayout kPartitionLayouts[] = {
    {1, 0, 273042, 787185, 273042, {63, 273042, 0x83, 0}, {273105, 787185, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {2, 0, 4980087, 1044225, 257040, {63, 4980087, 0x83, 0}, {4980150, 1044225, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {3, 0, 530082, 787185, 16002, {63, 530082, 0x83, 0}, {530145, 787185, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {5, 0, 722862, 594405, 16002, {63, 722862, 0x83, 0}, {722925, 594405, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {6, 0, 4980087, 4192965, 257040, {63, 4980087, 0x83, 0}, {4980150, 4192965, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {7, 0, 4980480, 4194304, 262144, {256, 4980480, 0x83, 0}, {4980736, 4194304, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 0, 0},
    {1, 1, 1574307, 787185, 273105, {63, 1574307, 0xFD, 0}, {1574370, 787185, 0xFD, 0}, {kRestOfDisk, kRestOfDisk, 0xFD, 0}, 0, 0},
    {2, 1, 4980087, 1044225, 257040, {63, 4980087, 0xFD, 0}, {4980150, 1044225, 0xFD, 0}, {kRestOfDisk, kRestOfDisk, 0xFD, 0}, 0, 0},
    {6, 1, 4980087, 4192965, 257040, {63, 4980087, 0xFD, 0}, {4980150, 4192965, 0xFD, 0}, {kRestOfDisk, kRestOfDisk, 0xFD, 0}, 0, 0},
    {7, 1, 4980480, 4194304, 262144, {256, 4980480, 0xFD, 0}, {4980736, 4194304, 0xFD, 0}, {kRestOfDisk, kRestOfDisk, 0xFD, 0}, 0, 0},
    {7, 0, 2097152, 3145728, 262144, {256, 2097152, 0x83, 0}, {2097408, 3145728, 0x82, 0}, {kRestOfDisk, kRestOfDisk, 0x83, 0}, 1, 0},
};

inline bool PartitionEntryEqual(const PARTITION_ENTRY &a, const PARTITION_ENTRY &b)
{
    return a.start == b.start && a.size == b.size && a.type == b.type;
}

// Sectors kept free at the end of a disk before the extended partition, by layout version.
inline unsigned long long PartitionReservedSectors(int version)
{
    switch (version) {
    case 1:
        return 2634660;
    case 2:
        return 6281415;
    case 6:
        return 9430155;
    default:
        return 0x900000;
    }
}

// Where the tool's output goes. DevNull and DevNullJoined differ only in how the command line is shown in the
// logs: "> /dev/null 2>&1" or ">/dev/null 2>&1", as each command has always been written.
enum class SfdiskOut { DevNull, DevNullJoined, File, Append };

// Runs "/sbin/sfdisk" (or another appliance tool) with args, no shell; stdout and stderr go to /dev/null or
// together to outFile. *pText receives the command line as the tool's users know it, for the logs. Returns
// the exit status, or -1 when the tool could not be run or was killed.
inline int PartitionToolRun(const char *tool, const std::vector<std::string> &args, std::string *pText,
                            SfdiskOut out = SfdiskOut::DevNull, const std::string &outFile = {})
{
    std::vector<char *> argv;
    std::string text = tool;
    argv.push_back(const_cast<char *>(tool));
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
        text += " " + a;
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    std::string temp;
    if (out == SfdiskOut::DevNull) {
        text += " > /dev/null 2>&1";
    } else if (out == SfdiskOut::DevNullJoined) {
        text += " >/dev/null 2>&1";
    } else if (out == SfdiskOut::Append) {
        opt.szStdout = outFile.c_str();
        opt.flags = ZUVLC_PROC_ERR_TO_OUT | ZUVLC_PROC_OUT_APPEND;
        text += " >>" + outFile + " 2>&1";
    } else {
        // The per-disk output files lie in "/tmp", where anyone may plant a link, a second name of another
        // file or a FIFO at the name. The output goes into a new file of this call's own and is renamed into
        // place, which replaces whatever stood there without writing through it.
        temp = outFile + ".XXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0 || fchmod(fd, 0644) != 0) {
            if (fd >= 0) {
                close(fd);
                unlink(temp.c_str());
            }
            temp.clear();
            opt.szStdout = "/dev/null";
        } else {
            close(fd);
            opt.szStdout = temp.c_str();
        }
        opt.flags = ZUVLC_PROC_ERR_TO_OUT;
        text += " >" + outFile + " 2>&1";
    }
    if (pText != nullptr) {
        *pText = text;
    }
    int rc = ZUVLCProcExecArgvEx(tool, argv.data(), &opt);
    if (!temp.empty() && rename(temp.c_str(), outFile.c_str()) != 0) {
        unlink(temp.c_str());
    }
    return rc;
}

inline std::string Hex(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%x", v);
    return buf;
}

}  // namespace zuvo::storage::detail

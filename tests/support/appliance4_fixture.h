// One realistic appliance for the space tasks: a RAID model with four bays (sda..sdd, md0 and md1 over their
// partitions 1 and 2) and two expansion units on its eSATA ports; a layered pool vg1 over md2 (partitions 5 of
// sda, sdb, sdc, RAID 5) and md3 (partitions 6 of sdb and sdc, RAID 1) holding volume_1, iscsi_0 and the
// pool's meta store; a RAID 1 volume "/volume2" on md4 (sdd3, sdea3); unused new disks of several sizes.
// The space map lists both spaces, and their disks carry super blocks written by the storage library itself.
// The partitioning tool keeps a partition table per disk, so partitions appear and go as the real tool
// makes them; any wrapped tool can be made to fail its N-th changing call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::test {

inline constexpr uint64_t kSector = 512;
// Disk sizes in sectors.
inline constexpr uint64_t kDisk16G = 16ULL << 21;
inline constexpr uint64_t kDisk24G = 24ULL << 21;
inline constexpr uint64_t kDisk32G = 32ULL << 21;
inline constexpr uint64_t kDisk4G = 4ULL << 21;
// The system area of the layout the appliance's disks carry (partitions 1 and 2 of the current layout; the
// extended or data partition 3 starts here), in sectors.
inline constexpr uint64_t kSystemArea = 0x900000;

// Where the fixture put a partition.
struct PartitionSpan {
    uint64_t start = 0;
    uint64_t size = 0;
};

// "/sbin/sfdisk" (calls not recorded) with a partition table per disk under "/.sandbox/sfdisk" (the listing format of
// SetSfdiskPartition): creations add the partition and its device file "/dev/<disk><n>", "--fast-delete"
// removes them, "-M1" writes the table signature into sector 0.
void InstallSfdiskTable();
// The partition as the stand-in's table holds it; false when there is none.
bool SfdiskPartitionGet(const std::string &disk, int num, PartitionSpan &span);

// Wraps the stand-in tools at the paths so that their changing calls (listings and superblock reads are not
// counted) are counted in one counter; FailNthChange(n) makes the n-th counted call exit with status (0
// counts only). ChangesCounted gives the count so far.
void CountChanges(const std::vector<std::string> &toolPaths);
void FailNthChange(int n, int status = 1);
// Makes every counted call of tool (its file name, "mdadm") from the n-th counted change on exit with status:
// a failure that persists. FailNthChange ends it.
void FailChangesFrom(int n, const std::string &tool, int status = 1);
int ChangesCounted();
// The tools the space tasks change things with.
std::vector<std::string> SpaceTools();

// Lays the appliance out (see the top of this file) with the stand-ins installed and counted.
void BuildAppliance4();
// The partition the fixture laid out (sda5, sdb6, ...).
PartitionSpan Appliance4Partition(const std::string &disk, int num);

}  // namespace zuvo::test

// Fixture helpers for md arrays: arrays laid out as the kernel shows them (md_tree.h), the array's stand-in
// settings, the RAID tool's fault plan, and the kernel tables that the RAID code reads.
#pragma once

#include <string>
#include <vector>

#include "tests/support/md_tree.h"

namespace zuvo::test {

// An array of level ("raid1", ...) with raidDisks designed members over members, each member using
// componentKiB; its size follows from the level. Members' state and slot as sysfs shows them.
md::Array MdArray(int num, const std::string &level, int raidDisks, std::vector<md::Member> members,
                  unsigned long long componentKiB = 1048576);
// Lays the array out; with superblocks, each member also gets its recorded superblock (role = slot).
void AddRaid(const md::Array &array, bool superblocks = true);
// A key of the array's stand-in status file "/.standin/md/md<num>" (array_status, fail_info, ...).
void SetMdStatus(int num, const std::string &key, const std::string &value);
// Resynchronisation as sysfs shows it: sync_action and sync_completed ("done / total", "delayed", "none").
void SetMdSync(int num, const std::string &action, const std::string &completed);
// Makes the RAID tool's operation op (create, add, grow, fail, remove, stop, zero, assemble, examine) end with
// plan: "exit N" or "signal N"; an empty plan removes it.
void SetMdadmFault(const std::string &op, const std::string &plan);
// How the RAID tool's last creation of md<num> was synced: "assume-clean", "from <member>", or "" when none.
std::string MdResyncSource(int num);
// The kernel's "/proc/partitions" and "/proc/devices" for one test.
void SetProcPartitions(const std::vector<std::string> &names);
void SetProcDevices(const std::string &text);

// Four disks sda..sdd (partitions 1, 2, 3 and 5), with md0 over the partitions 1 and md1 over the partitions
// 2 of all four, both in sync.
void AddSystemArrays();

}  // namespace zuvo::test

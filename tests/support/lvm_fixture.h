// Fixture helpers for LVM storage pools: the stand-in LVM tools under "/sbin" (with the pools they keep
// under "/.standin/lvm/"), "/bin/umount" that takes the appliance's "-k", and pools laid out on device files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

// Puts the LVM tools, dmsetup and "/bin/umount" in place; each records its calls (ToolCalls).
void InstallLvmTools();

// A device file (sparse) of sizeBytes, such as "/dev/md2", unless it exists.
void AddPvDevice(const std::string &dev, uint64_t sizeBytes);

// A pool vg on the devices (made as needed), with the LVs of the given sizes in bytes, active. The calls
// that lay it out are not recorded.
struct LvmLv {
    std::string name;
    uint64_t sizeBytes;
};
void AddPool(const std::string &vg, const std::vector<std::pair<std::string, uint64_t>> &pvs,
             const std::vector<LvmLv> &lvs = {});
// A PV outside any VG.
void AddOrphanPv(const std::string &dev, uint64_t sizeBytes);

// Makes every call of tool ("pvremove", "vgremove", ...) fail with status 5.
void FailLvmTool(const std::string &tool);
// Makes every call of tool make its change and then fail with status 5.
void FailLvmToolAfterChange(const std::string &tool);

// Runs the stand-in directly (not recorded), as a listing for checks: "vgs", "-o", "vg_name", ...
std::string LvmListing(const std::vector<std::string> &args);

} // namespace zuvo::test

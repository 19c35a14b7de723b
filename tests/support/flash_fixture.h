// Fixture helpers for the appliance's MTD flash: partitions as regular files at "/dev/mtd<N>" with their
// geometry in the stand-in "/proc/mtd", FIS directory images, fault plans for the flash stand-in, and the
// junior-mode state of an update run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

// n bytes of erased flash.
std::string Erased(size_t n);
// "/dev/mtd<index>".
std::string MtdDevice(int index);

struct FlashPartition {
    int index = 0;     // the device is /dev/mtd<index>
    std::string name;  // the name "/proc/mtd" shows
    uint32_t size = 0; // bytes
    uint32_t eraseSize = 0;
    std::string content; // the device file holds this, then erased bytes up to size
};
// Writes the stand-in "/proc/mtd" (its header and one line per partition, in order) and every device file.
void MakeFlash(const std::vector<FlashPartition> &parts);
// Writes only the stand-in "/proc/mtd".
void WriteProcMtd(const std::vector<FlashPartition> &parts);
// Size and erase size of the "/proc/mtd" line of /dev/mtd<index>, as the stand-in reports it now.
std::optional<std::pair<uint32_t, uint32_t>> ProcMtdGeometry(int index);

// One FIS directory entry, as the fixture builds it (host values; the image is big-endian).
struct FisEntry {
    std::string name;
    uint32_t flashBase = 0;
    uint32_t memBase = 0;
    uint32_t size = 0;
    uint32_t entryPoint = 0;
    uint32_t dataLength = 0;
    bool operator==(const FisEntry &) const = default;
};
// A FIS directory: one 256-byte big-endian entry each (the descriptor's rest filled with a pattern of the
// entry's number, so that a rewrite that touches it shows), then erased bytes up to totalSize (which must
// leave room for the closing 0xFF entry unless noEnd).
std::string BuildFisImage(const std::vector<FisEntry> &entries, size_t totalSize, bool noEnd = false);
// Entries of an image up to the first one whose first byte is 0xFF.
std::vector<FisEntry> ParseFisImage(const std::string &image);

// Fault plan of the flash stand-in (replacing any earlier one, its counts start again from 0): the n-th op
// on device fails. op: "erase", "write", "verify" (reads back for comparison), "lock", "unlock", "info",
// "resize", "fisentry", "format", "partition"; "stop": the first n writes succeed and every later one fails.
// The device "buffer" with op "reserve" or "release" makes the driver-buffer call fail with errno n.
struct MtdFault {
    std::string device;
    std::string op;
    unsigned long n = 1;
};
void SetMtdFaults(const std::vector<MtdFault> &faults);
void ClearMtdFaults();
// Last offset and size that the partition of /dev/mtd<index> was moved to, if any.
std::optional<std::pair<uint32_t, uint32_t>> MtdPartitionMove(int index);
bool MtdLocked(int index);

// The flash of junior mode: "RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config" and "FIS Directory" on
// /dev/mtd0 .. /dev/mtd5, laid out one after another from base, each blocks[i] erase blocks long, holding
// contents[i]; the FIS Directory partition holds the directory of all six (each entry's data length is its
// content's length, the directory's own is its 6 x 256 bytes). Returns the directory's entries.
std::vector<FisEntry> MakeJuniorFlash(uint32_t eraseSize, const std::vector<uint32_t> &blocks,
                                      const std::vector<std::string> &contents, uint32_t base = 0);
// The contents of an installed junior flash of erase size eraseSize: boot loader, kernel, ramdisk, vendor and
// boot-loader configuration (the FIS Directory's content is made by MakeJuniorFlash).
std::vector<std::string> JuniorInstalledImages(uint32_t eraseSize);
// Sets the run's state as the update run does for junior mode (the six patch records, the device map and
// "/dev/mtd5" as the FIS device) with patchDir as the update directory.
void SetJuniorRunState(const std::string &patchDir);

// The fixed-block flash: /dev/mtd0 .. /dev/mtd7 of sizes[i] bytes holding contents[i], and the kernel's table.
void MakeFixedBlockFlash(const std::vector<uint32_t> &sizes, const std::vector<std::string> &contents);
// The kernel table of the fixed-block flash as the stand-in holds it: eight {size, data length}.
std::vector<std::pair<uint32_t, uint32_t>> FixedBlockTable();

} // namespace zuvo::test

/*
 * Models MTD flash with regular files: one file per partition, a text table of their geometry, and
 * state files for faults, locks and moves. Higher-level layouts build on this: the junior flash
 * computes its partitions and their FIS directory together, and SetJuniorRunState fills the
 * updater's globals with the same names and device order. The fixed-block flash stands apart, with
 * eight partitions and a table of its own. FIS numbers are put together byte by byte, so the
 * images are big-endian on any host.
 */
#include "tests/support/flash_fixture.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/sandbox.h"
#include "updater/updater_state.h"

namespace zuvo::test {

namespace {

constexpr const char kProcMtd[] = "/.standin/proc/mtd";
constexpr const char kState[] = "/.standin/mtd";

// Highest byte first: 0x12345678 is stored as 12 34 56 78. The string must already reach offset +
// 4, as nothing is appended.
void PutBe32(std::string &s, size_t offset, uint32_t v)
{
    s[offset] = static_cast<char>(v >> 24);
    s[offset + 1] = static_cast<char>(v >> 16);
    s[offset + 2] = static_cast<char>(v >> 8);
    s[offset + 3] = static_cast<char>(v);
}

uint32_t GetBe32(const std::string &s, size_t offset)
{
    // Goes through unsigned char because a plain char may be signed, and 0xFF would then widen to
    // a negative number.
    auto b = [&](size_t i) { return uint32_t{static_cast<unsigned char>(s[offset + i])}; };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// Content longer than size is returned whole, not cut, so the device file can be larger than its
// partition.
std::string Padded(const std::string &content, uint32_t size)
{
    return content.size() >= size ? content : content + Erased(size - content.size());
}

} // namespace

std::string Erased(size_t n)
{
    return std::string(n, '\xFF');
}

std::string MtdDevice(int index)
{
    return "/dev/mtd" + std::to_string(index);
}

// Sizes are eight hexadecimal digits, as in the kernel's table: a size of 0x20000 shows as
// 00020000.
void WriteProcMtd(const std::vector<FlashPartition> &parts)
{
    std::string text = "dev:    size   erasesize  name\n";
    for (const auto &p : parts) {
        char line[128];
        std::snprintf(line, sizeof line, "mtd%d: %08" PRIx32 " %08" PRIx32 " \"%s\"\n", p.index, p.size, p.eraseSize,
                      p.name.c_str());
        text += line;
    }
    WriteFile(kProcMtd, text);
}

void MakeFlash(const std::vector<FlashPartition> &parts)
{
    WriteProcMtd(parts);
    for (const auto &p : parts) {
        WriteFile(MtdDevice(p.index), Padded(p.content, p.size));
    }
}

std::optional<std::pair<uint32_t, uint32_t>> ProcMtdGeometry(int index)
{
    std::string text = ReadFile(kProcMtd);
    std::string prefix = "mtd" + std::to_string(index) + ": ";
    // The leading newline and the ": " in the prefix tie the match to a whole name at the start of
    // a line, so mtd1 does not find mtd10. The header line guarantees a newline before the first
    // partition.
    size_t pos = text.find("\n" + prefix);
    if (pos == std::string::npos) {
        return std::nullopt;
    }
    const char *p = text.c_str() + pos + 1 + prefix.size();
    char *end = nullptr;
    // The first call leaves end just behind the size, where the second one skips the blank and
    // reads the erase size.
    auto size = static_cast<uint32_t>(std::strtoul(p, &end, 16));
    auto erase = static_cast<uint32_t>(std::strtoul(end, nullptr, 16));
    return std::make_pair(size, erase);
}

std::string BuildFisImage(const std::vector<FisEntry> &entries, size_t totalSize, bool noEnd)
{
    std::string image;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 0 is filled with A0, entry 1 with A1 and so on. The name and the five numbers then
        // cover bytes 0 to 35, and the pattern stays in bytes 36 to 255.
        std::string raw(256, static_cast<char>(0xA0 + i));
        std::memset(raw.data(), 0, 16);
        // A name of 16 or more characters fills the field with no NUL behind it, which is why
        // ParseFisImage limits its length search to 16.
        std::memcpy(raw.data(), entries[i].name.data(), std::min<size_t>(entries[i].name.size(), 16));
        PutBe32(raw, 16, entries[i].flashBase);
        PutBe32(raw, 20, entries[i].memBase);
        PutBe32(raw, 24, entries[i].size);
        PutBe32(raw, 28, entries[i].entryPoint);
        PutBe32(raw, 32, entries[i].dataLength);
        image += raw;
    }
    // The closing entry needs 256 bytes of its own: six entries take 1536 bytes, so totalSize must
    // be at least 1792.
    if (!noEnd && image.size() + 256 > totalSize) {
        std::fprintf(stderr, "flash fixture: no room for the closing FIS entry\n");
        std::abort();
    }
    return image.size() >= totalSize ? image : image + Erased(totalSize - image.size());
}

std::vector<FisEntry> ParseFisImage(const std::string &image)
{
    std::vector<FisEntry> entries;
    // Stops as well when fewer than 256 bytes are left, so an image without a closing entry ends
    // at its last whole entry.
    for (size_t off = 0; off + 256 <= image.size() && static_cast<unsigned char>(image[off]) != 0xFF; off += 256) {
        FisEntry e;
        e.name = std::string(image.c_str() + off, strnlen(image.c_str() + off, 16));
        e.flashBase = GetBe32(image, off + 16);
        e.memBase = GetBe32(image, off + 20);
        e.size = GetBe32(image, off + 24);
        e.entryPoint = GetBe32(image, off + 28);
        e.dataLength = GetBe32(image, off + 32);
        entries.push_back(e);
    }
    return entries;
}

// Each fault is one line of device, operation and count, such as "/dev/mtd1 write 2". The counts
// are removed along with the old plan; otherwise operations done before this call would count
// towards n.
void SetMtdFaults(const std::vector<MtdFault> &faults)
{
    std::string text;
    for (const auto &f : faults) {
        text += f.device + " " + f.op + " " + std::to_string(f.n) + "\n";
    }
    RemoveTree(std::string(kState) + "/count");
    WriteFile(std::string(kState) + "/faults", text);
}

void ClearMtdFaults()
{
    SetMtdFaults({});
}

std::optional<std::pair<uint32_t, uint32_t>> MtdPartitionMove(int index)
{
    std::string path = std::string(kState) + "/mtd" + std::to_string(index) + ".partition";
    if (!Exists(path)) {
        return std::nullopt;
    }
    std::string text = ReadFile(path);
    char *end = nullptr;
    // Base 0 takes the numbers in decimal or with a 0x prefix.
    auto offset = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 0));
    auto size = static_cast<uint32_t>(std::strtoul(end, nullptr, 0));
    return std::make_pair(offset, size);
}

bool MtdLocked(int index)
{
    return Exists(std::string(kState) + "/mtd" + std::to_string(index) + ".locked");
}

// The odd lengths leave some partitions partly filled: with an erase size of 65536 the first image
// is 3 x 65536 + 100 = 196708 bytes and needs four blocks, while the second fills exactly five.
// The blocks given to MakeJuniorFlash must be large enough for these.
std::vector<std::string> JuniorInstalledImages(uint32_t eraseSize)
{
    return {PatternBytes(3 * eraseSize + 100, 'B'), PatternBytes(5 * eraseSize, 'K'),
            PatternBytes(4 * eraseSize + 7, 'R'),   PatternBytes(1000, 'V'),
            PatternBytes(500, 'C'),                 ""};
}

// Each partition starts where the one before ended: with base 0, erase size 0x10000 and blocks of
// 4 and 5, RedBoot covers 0 to 0x3FFFF and zImage starts at 0x40000. Fewer than six block counts
// throw from at(), while missing contents count as empty.
std::vector<FisEntry> MakeJuniorFlash(uint32_t eraseSize, const std::vector<uint32_t> &blocks,
                                      const std::vector<std::string> &contents, uint32_t base)
{
    static const char *const kNames[] = {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"};
    std::vector<FisEntry> fis;
    std::vector<FlashPartition> parts;
    uint32_t at = base;
    for (int i = 0; i < 6; ++i) {
        uint32_t size = blocks.at(i) * eraseSize;
        std::string content = i < static_cast<int>(contents.size()) ? contents[i] : std::string();
        fis.push_back({kNames[i], at, at, size, 0, static_cast<uint32_t>(content.size())});
        parts.push_back({i, kNames[i], size, eraseSize, content});
        at += size;
    }
    // The directory lists itself, so its own data length must be set before the image is built.
    // The image then replaces whatever contents[5] held.
    fis[5].dataLength = 6 * 256;
    parts[5].content = BuildFisImage(fis, parts[5].size);
    MakeFlash(parts);
    return fis;
}

void SetJuniorRunState(const std::string &patchDir)
{
    static const UPDT_PATCH_INFO kJunior[] = {
        {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
        {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
        {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
        {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
        {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
        {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
    };
    static const UPDT_MTD_DEVICE_MAP kMap[] = {
        {"RedBoot", "/dev/mtd0"}, {"zImage", "/dev/mtd1"},         {"rd.gz", "/dev/mtd2"},
        {"vendor", "/dev/mtd3"},  {"RedBoot Config", "/dev/mtd4"}, {"FIS Directory", "/dev/mtd5"},
    };
    // Every record is cleared before the six are copied, so nothing from an earlier run remains
    // behind them; the device map below is treated the same way.
    for (auto &rec : gPatchInfo) {
        rec = UPDT_PATCH_INFO{};
    }
    for (size_t i = 0; i < 6; ++i) {
        gPatchInfo[i] = kJunior[i];
    }
    gPatchInfoCount = 6;
    for (auto &pair : gMtdDeviceMap) {
        pair = UPDT_MTD_DEVICE_MAP{};
    }
    for (size_t i = 0; i < 6; ++i) {
        gMtdDeviceMap[i] = kMap[i];
    }
    // Must name the device that the map gives for "FIS Directory".
    std::snprintf(gszDevMtdPartition, sizeof gszDevMtdPartition, "%s", "/dev/mtd5");
    std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", patchDir.c_str());
    MakeDirs(patchDir);
}

// Each table line holds the partition size and the length of the content before padding, both
// decimal. sizes needs eight values, or at() throws; contents may be shorter.
void MakeFixedBlockFlash(const std::vector<uint32_t> &sizes, const std::vector<std::string> &contents)
{
    std::string table;
    for (int i = 0; i < 8; ++i) {
        uint32_t size = sizes.at(i);
        std::string content = i < static_cast<int>(contents.size()) ? contents[i] : std::string();
        WriteFile(MtdDevice(i), Padded(content, size));
        table += std::to_string(size) + " " + std::to_string(content.size()) + "\n";
    }
    WriteFile(std::string(kState) + "/fixed_table", table);
}

// Walks the text with one pointer, as strtoul skips the blanks and newlines between numbers. The
// result has eight pairs in any case; where the text ends early, the rest read as 0.
std::vector<std::pair<uint32_t, uint32_t>> FixedBlockTable()
{
    std::vector<std::pair<uint32_t, uint32_t>> table;
    std::string text = ReadFile(std::string(kState) + "/fixed_table");
    const char *p = text.c_str();
    for (int i = 0; i < 8; ++i) {
        char *end = nullptr;
        auto size = static_cast<uint32_t>(std::strtoul(p, &end, 0));
        auto len = static_cast<uint32_t>(std::strtoul(end, &end, 0));
        p = end;
        table.emplace_back(size, len);
    }
    return table;
}

} // namespace zuvo::test

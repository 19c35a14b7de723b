// Fixture helpers for the space super block and the disks of a space: string lists made from and read into
// vectors, raw bytes of a stand-in disk, an encoder of super blocks written from the on-disk tables (not
// from the code under test), and the identify page a stand-in disk answers with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuvocore/szlist.h"
#include "zuvostorage/space.h"

namespace zuvo::test {

struct SzListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};
using SzList = std::unique_ptr<ZUVLSZLIST, SzListFree>;
SzList MakeSzList(const std::vector<std::string> &items);
std::vector<std::string> SzListItems(const ZUVLSZLIST *pList);

// Bytes of a device file.
std::vector<uint8_t> ReadDeviceBytes(const std::string &devPath, uint64_t offset, size_t n);
void WriteDeviceBytes(const std::string &devPath, uint64_t offset, const std::vector<uint8_t> &bytes);

// The values of one super block, and its bytes in the layout of its version (1 to 5; any other version
// takes the version-5 layout). littleEndian writes every integer least significant byte first, as the
// oldest blocks were.
struct BlockImage {
    std::string magic = "QUINTARA_SUPER_BLOCK";
    int version = 5;
    int spaceType = 0;
    std::string reference, reuseSpaceId, desc;
    int crossEBox = 0;
    int cacheMode = 3;
    std::string cacheUUID;
    int hasLVM = 0;
    std::string vgPath, vgUUID;
    int designedPVCount = 0;
    std::vector<std::string> uuids;
    std::optional<int> uuidCount;  // the count written, when not the number of uuids
    bool littleEndian = false;
};
std::vector<uint8_t> EncodeBlock(const BlockImage &image);
// The size of a layout before its UUIDs.
size_t BlockHeaderSize(int version);
// Writes the block at 0x5000 of the device.
void WriteBlock(const std::string &devPath, const BlockImage &image);

// An identify page with the serial number (20 characters) and firmware (8 characters) in the drive's word
// order, blank-padded; packet sets bit 15 of word 0; signed puts the 0xA5 signature and a valid checksum in
// word 255.
std::array<uint8_t, 512> IdentifyPage(const std::string &serial, const std::string &firmware, bool packet = false,
                                      bool withSignature = true);
void SetSmartIdentify(const std::string &disk, const std::array<uint8_t, 512> &page);

// Space records built in memory, freed with the holder; each new record stands alone (its pool path is its
// path).
struct Spaces {
    SPACE_INFO *list = nullptr;
    Spaces() = default;
    Spaces(const Spaces &) = delete;
    Spaces &operator=(const Spaces &) = delete;
    ~Spaces() { ZUVOSpaceInfoListFree(list); }
    SPACE_INFO *Add(const char *path, const char *reference, int type);
};
struct Member {
    const char *path;
    int state;
    int slot;
};
// An array record appended to the space's arrays (metadata 1.2), with its members in the given order.
RAID_INFO *AddArray(SPACE_INFO *s, const char *path, const char *uuid, int level, std::vector<Member> members = {});
// A volume group of the space: designed PV count 2, normal, total 6000000000000, free 1024, extent 4194304.
LVM_VG_INFO *AddVG(SPACE_INFO *s, const char *path, const char *uuid);
void AddLV(LVM_VG_INFO *vg, int kind, const char *refPath, const char *devPath);

}  // namespace zuvo::test

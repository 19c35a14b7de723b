/*
 * Builds test data for storage code in two forms: raw bytes, as space blocks and identify pages,
 * and linked records of spaces, arrays, volume groups and logical volumes. EncodeBlock takes field
 * positions from LayoutOffsets and the total header length from BlockHeaderSize, so these two
 * tables must agree. WriteBlock then puts the result on a device. The record builders hang each
 * new item on the one passed in, so a space comes first, then its arrays or group, then the
 * group's volumes.
 */
#include "tests/support/space_block_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

SzList MakeSzList(const std::vector<std::string> &items)
{
    // Push gets the address of the pointer and may replace it, so the owning wrapper is made only
    // after the last push.
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    for (const std::string &item : items) {
        if (ZUVLCSzListPush(&list, item.c_str()) < 0) {
            throw std::runtime_error("push " + item);
        }
    }
    return SzList(list);
}

std::vector<std::string> SzListItems(const ZUVLSZLIST *pList)
{
    std::vector<std::string> items;
    for (int i = 0; pList != nullptr && i < pList->nItem; ++i) {
        items.emplace_back(ZUVLCSzListGet(pList, i));
    }
    return items;
}

std::vector<uint8_t> ReadDeviceBytes(const std::string &devPath, uint64_t offset, size_t n)
{
    int fd = open(devPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("open " + devPath);
    }
    std::vector<uint8_t> bytes(n);
    ssize_t r = pread(fd, bytes.data(), n, static_cast<off_t>(offset));
    close(fd);
    // The result is cut to what was read: asking for 512 bytes when 100 remain gives 100, and a
    // failed read gives an empty vector.
    bytes.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return bytes;
}

void WriteDeviceBytes(const std::string &devPath, uint64_t offset, const std::vector<uint8_t> &bytes)
{
    // Opened without create or truncate: the target must exist, and bytes outside the written
    // range keep their values.
    int fd = open(devPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) !=
                      static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write " + devPath);
    }
    close(fd);
}

namespace {

// Byte positions of the fields that move between versions; the magic, version, space type and
// reference have fixed places. A field that a version lacks holds kNone and must be tested before
// use.
struct Offsets {
    size_t cross, cacheMode, cacheUUID, reuse, desc, hasLVM, vgPath, vgUUID, designed, count;
};
constexpr size_t kNone = SIZE_MAX;

// The offset tables of the five layouts.
Offsets LayoutOffsets(int version)
{
    // Each offset is the previous one plus that field's width. Version 2 has the LVM flag at 328,
    // the path at 332, the UUID at 332 + 128 = 460, the designed count at 460 + 256 = 716 and the
    // array count at 720. Version 3 puts a 4-byte field at 328 and so moves the rest by 4.
    switch (version) {
    case 1:
        return {kNone, kNone, kNone, kNone, kNone, 328, 332, 460, 716, kNone};
    case 2:
        return {kNone, kNone, kNone, kNone, kNone, 328, 332, 460, 716, 720};
    case 3:
        return {328, kNone, kNone, kNone, kNone, 332, 336, 464, 720, 724};
    case 4:
        return {968, kNone, kNone, 328, 456, 972, 976, 1104, 1360, 1364};
    default:
        return {968, 972, 976, 328, 456, 1232, 1236, 1364, 1620, 1624};
    }
}

void PutInt(std::vector<uint8_t> &b, size_t off, int value, bool le)
{
    auto v = static_cast<uint32_t>(value);
    // The value 2 becomes 02 00 00 00 in little-endian order and 00 00 00 02 in big-endian order.
    for (int i = 0; i < 4; ++i) {
        int shift = le ? 8 * i : 24 - 8 * i;
        b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

void PutStr(std::vector<uint8_t> &b, size_t off, const std::string &s, size_t width)
{
    // At most width - 1 bytes are copied, and no terminator is written: the string ends properly
    // only because the buffer starts zero-filled. A 64-character text in a 64-byte field loses its
    // last character.
    std::memcpy(&b[off], s.data(), std::min(s.size(), width - 1));
}

}  // namespace

size_t BlockHeaderSize(int version)
{
    // Equals the offset of the last field plus its 4 bytes: 716 + 4 = 720 for version 1, 1624 + 4
    // = 1628 for the default layout.
    switch (version) {
    case 1:
        return 720;
    case 2:
        return 724;
    case 3:
        return 728;
    case 4:
        return 1368;
    default:
        return 1628;
    }
}

std::vector<uint8_t> EncodeBlock(const BlockImage &im)
{
    size_t header = BlockHeaderSize(im.version);
    bool raids = im.version != 1;
    // Version 1 ends with its header and drops the UUIDs. Version 2 with two of them takes 724 + 2
    // * 64 = 852 bytes.
    std::vector<uint8_t> b(header + (raids ? 64 * im.uuids.size() : 0), 0);
    Offsets o = LayoutOffsets(im.version);
    bool le = im.littleEndian;
    PutStr(b, 0, im.magic, 64);
    PutInt(b, 64, im.version, le);
    PutInt(b, 68, im.spaceType, le);
    PutStr(b, 72, im.reference, 256);
    if (o.reuse != kNone) {
        PutStr(b, o.reuse, im.reuseSpaceId, 128);
        PutStr(b, o.desc, im.desc, 512);
    }
    if (o.cross != kNone) {
        PutInt(b, o.cross, im.crossEBox, le);
    }
    if (o.cacheMode != kNone) {
        PutInt(b, o.cacheMode, im.cacheMode, le);
        PutStr(b, o.cacheUUID, im.cacheUUID, 256);
    }
    PutInt(b, o.hasLVM, im.hasLVM, le);
    PutStr(b, o.vgPath, im.vgPath, 128);
    PutStr(b, o.vgUUID, im.vgUUID, 256);
    PutInt(b, o.designed, im.designedPVCount, le);
    if (raids) {
        // An explicit uuidCount changes only the stored number, not the entries or the buffer
        // size, so a block can claim 5 arrays and carry 2.
        PutInt(b, o.count, im.uuidCount.value_or(static_cast<int>(im.uuids.size())), le);
        for (size_t i = 0; i < im.uuids.size(); ++i) {
            PutStr(b, header + 64 * i, im.uuids[i], 64);
        }
    }
    return b;
}

void WriteBlock(const std::string &devPath, const BlockImage &image)
{
    WriteDeviceBytes(devPath, 0x5000, EncodeBlock(image));
}

std::array<uint8_t, 512> IdentifyPage(const std::string &serial, const std::string &firmware, bool packet,
                                      bool withSignature)
{
    std::array<uint8_t, 512> page{};
    auto put = [&page](size_t off, const std::string &text, size_t width) {
        // Text is cut or padded with spaces to the width, then the two bytes of each pair change
        // places: ABC in a field of 4 becomes BA, a space, C. The width must be even, as the loop
        // reads two characters at a time.
        std::string padded = text.substr(0, width);
        padded.resize(width, ' ');
        for (size_t i = 0; i < width; i += 2) {
            page[off + i] = static_cast<uint8_t>(padded[i + 1]);
            page[off + i + 1] = static_cast<uint8_t>(padded[i]);
        }
    };
    put(20, serial, 20);
    put(46, firmware, 8);
    page[0] = 0x40;
    page[1] = packet ? 0x85 : 0x00;
    if (withSignature) {
        page[510] = 0xA5;
        // Comes last, since the checksum covers the other 511 bytes, the signature included. It
        // brings the sum of the page to a multiple of 256: a sum of 1000 leaves 232, so the byte
        // is 24. A remainder of 0 gives 256, which the cast turns into 0.
        unsigned sum = 0;
        for (size_t i = 0; i < 511; ++i) {
            sum += page[i];
        }
        page[511] = static_cast<uint8_t>(256 - sum % 256);
    }
    return page;
}

void SetSmartIdentify(const std::string &disk, const std::array<uint8_t, 512> &page)
{
    // The string is built from the byte range, so zero bytes within the page are kept.
    WriteFile("/.standin/smart/" + disk + "/identify", std::string(page.begin(), page.end()));
}

SPACE_INFO *Spaces::Add(const char *path, const char *reference, int type)
{
    SPACE_INFO *s = ZUVOSpaceInfoAlloc();
    std::snprintf(s->szPath, sizeof(s->szPath), "%s", path);
    std::snprintf(s->szReference, sizeof(s->szReference), "%s", reference);
    // The pool path is given the same value as the path; a test that needs them to differ can
    // change the returned record.
    std::snprintf(s->szPoolPath, sizeof(s->szPoolPath), "%s", path);
    s->type = type;
    ZUVOSpaceInfoPush(&list, s);
    return s;
}

RAID_INFO *AddArray(SPACE_INFO *s, const char *path, const char *uuid, int level, std::vector<Member> members)
{
    RAID_INFO *r = ZUVORAIDInfoAlloc();
    std::snprintf(r->szPath, sizeof(r->szPath), "%s", path);
    std::snprintf(r->szUUID, sizeof(r->szUUID), "%s", uuid);
    r->level = level;
    r->metadataMajor = 1;
    r->metadataMinor = 2;
    // Members are pushed at the head: push them last first.
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
        // For members a, b, c the pushes run c, b, a, and the finished list reads a, b, c again.
        RAID_DISK *d = ZUVORAIDDiskListAlloc();
        std::snprintf(d->szPath, sizeof(d->szPath), "%s", m->path);
        d->state = m->state;
        d->slot = m->slot;
        ZUVORAIDDiskListPush(&r->pDisks, d);
    }
    ZUVORAIDListPush(&s->pRAIDList, r);
    return r;
}

LVM_VG_INFO *AddVG(SPACE_INFO *s, const char *path, const char *uuid)
{
    LVM_VG_INFO *vg = ZUVOLVMVGInfoAlloc();
    std::snprintf(vg->szVGPath, sizeof(vg->szVGPath), "%s", path);
    std::snprintf(vg->szUUID, sizeof(vg->szUUID), "%s", uuid);
    vg->designedPVCount = 2;
    vg->blNormal = 1;
    vg->totalSize = 6000000000000ULL;  // past 32 bits
    vg->freeSize = 1024;
    vg->peSize = 4194304;
    // Assigned, not pushed: a space has one group, and a second call for the same space would
    // replace the pointer.
    s->pVG = vg;
    return vg;
}

void AddLV(LVM_VG_INFO *vg, int kind, const char *refPath, const char *devPath)
{
    LVM_LV_INFO *lv = ZUVOLVMLVInfoAlloc();
    lv->kind = kind;
    std::snprintf(lv->szRefPath, sizeof(lv->szRefPath), "%s", refPath);
    std::snprintf(lv->szPath, sizeof(lv->szPath), "%s", devPath);
    ZUVOLVMLVInfoPush(&vg->pLVList, lv);
}

}  // namespace zuvo::test

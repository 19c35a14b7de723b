// Writes the space map document for a list of spaces to the writer's stream: at detail level 1 the live map,
// at level 2 a history copy that also lists each array's member disks. Output errors are left in the
// stream's error state for the caller, who must check it before putting the file in place.
#include <cstdint>
#include <cstdio>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/smart.h"
#include "zuvostorage/space.h"

using zuvo::platform::Log;

namespace {

// The length of the UTF-8 sequence at p when it encodes a character XML can carry, else 0. Overlong forms,
// surrogates, U+FFFE, U+FFFF and anything beyond U+10FFFF are not.
size_t XmlCharLength(const unsigned char *p)
{
    // The first byte gives the length: 0xC0 and up means 2 bytes, 0xE0 3, 0xF0 4. Zero stands for
    // ASCII, which Esc never passes in, or for a stray continuation byte (0x80 to 0xBF).
    size_t n = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (n == 0 || p[0] >= 0xF8) {
        return 0;
    }
    // The mask keeps the payload bits of the first byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    // For E2 82 AC cp goes 0x02, 0x82, 0x20AC.
    uint32_t cp = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        // This test also ends the read at the end of the string: a terminating NUL is no
        // continuation byte, so a sequence cut short returns 0 before anything behind the NUL is
        // read.
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. C0 AF decodes to 0x2F, below 0x80,
    // and is refused as overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool ok = cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    return ok ? n : 0;
}

// An attribute value as XML text. Target names are the user's: a '"', '<' or '&' would otherwise break the
// document or add elements to it. Tabs and line ends are kept as character references (a parser would turn
// them into blanks). The other control characters and bytes that are no character XML can carry (a value
// from a damaged block) are left out: the parser would refuse the whole map for them.
std::string Esc(const char *text)
{
    // A null text gives an empty string, so callers can pass optional fields without a check.
    std::string out;
    for (const char *p = text; p != nullptr && *p != '\0'; ++p) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // fail this comparison.
        if (static_cast<unsigned char>(*p) >= 0x80) {
            size_t n = XmlCharLength(reinterpret_cast<const unsigned char *>(p));
            if (n > 0) {
                out.append(p, n);
                // The loop's own ++p takes the last byte of the sequence. After an invalid byte
                // only that one byte is skipped, so a valid character right behind it is still
                // found.
                p += n - 1;
            }
            continue;
        }
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // Only bytes below 0x80 get here, so this drops the control characters that have no
            // case above.
            if (static_cast<unsigned char>(*p) >= 0x20) {
                out += *p;
            }
        }
    }
    return out;
}

void SpaceXmlIndentWrite(FILE *fp, int n)
{
    for (int i = 0; i < n; ++i) {
        std::fputc('\t', fp);
    }
}

// Writes an element without content, its start and end tag at the same level. The strings Esc
// returns live until the end of the fprintf statement, which keeps their c_str() pointers valid
// for the call.
void SpaceXmlElementWrite(FILE *fp, int level, const char *name, const char *path, const char *devPath)
{
    SpaceXmlIndentWrite(fp, level);
    std::fprintf(fp, "<%s path=\"%s\" dev_path=\"%s\">\n", name, Esc(path).c_str(), Esc(devPath).c_str());
    SpaceXmlIndentWrite(fp, level);
    std::fprintf(fp, "</%s>\n", name);
}

void SpaceXmlVolumeWrite(FILE *fp, int level, const char *path, const char *devPath)
{
    SpaceXmlElementWrite(fp, level, "volume", path, devPath);
}

void SpaceXmlIscsiTrgWrite(FILE *fp, int level, const char *path, const char *devPath)
{
    SpaceXmlElementWrite(fp, level, "iscsitrg", path, devPath);
}

// A state that matches no case gives an empty status attribute; the disk is still listed.
const char *DiskStatusText(int state)
{
    switch (state) {
    case ZUVO_RAID_DISK_IN_SYNC:
        return "normal";
    case ZUVO_RAID_DISK_FAULTY:
        return "failed";
    case ZUVO_RAID_DISK_ERROR:
        return "crashed";
    case ZUVO_RAID_DISK_RECOVERING:
        return "rebuilding";
    case ZUVO_RAID_DISK_SPARE:
        return "spare";
    default:
        return "";
    }
}

// The start tag of one member disk; false (nothing written) when the disk cannot be read.
bool SpaceXmlDiskWrite(FILE *fp, int level, const RAID_DISK *pDisk)
{
    DISK_INFO *info = nullptr;
    // This lookup comes before any output, so a disk that fails here leaves no half-written tag.
    // The end tag is the caller's to write, and only after true.
    if (ZUVODiskInfoGet(pDisk->szPath, &info) <= 0) {
        Log(LOG_ERR, "%s:%d failed to get disk info: [%s]", __FILE_NAME__, __LINE__, pDisk->szPath);
        return false;
    }
    char model[64];
    zuvo::storage::detail::SpaceFieldCopy(model, info->szModel);
    char firm[64] = {0};
    char serial[64] = {0};
    if (SmartFirmAndSerialRead(info->szDevPath, firm, sizeof(firm), serial, sizeof(serial)) != 0) {
        Log(LOG_ERR, "%s:%d SmartFirmAndSerialRead failed", __FILE_NAME__, __LINE__);
        // A failed read may have left something in the buffer. The disk is still written, with an
        // empty serial; the firmware text is read along with it but not written.
        serial[0] = '\0';
    }
    int version = 0;
    // Any result but 1 is recorded as partition version 0, whatever the call left in version.
    if (ZUVOPartitionCheckLayout(info->szDevPath, 1, &version) != 1) {
        version = 0;
    }
    SpaceXmlIndentWrite(fp, level);
    // The path written is the one in the array's member entry, while the SMART and layout reads
    // above use the device path from the disk info.
    std::fprintf(fp, "<disk status=\"%s\" dev_path=\"%s\" model=\"%s\" serial=\"%s\" partition_version=\"%d\" slot=\"%d\">\n",
                 DiskStatusText(pDisk->state), Esc(pDisk->szPath).c_str(), Esc(model).c_str(), Esc(serial).c_str(),
                 version, pDisk->slot);
    ZUVODiskInfoFree(info);
    return true;
}

std::string LevelText(const RAID_INFO *pRAID)
{
    std::string text;
    switch (pRAID->level) {
    case ZUVO_RAID_LEVEL_0:
        text = "raid0";
        break;
    case ZUVO_RAID_LEVEL_1:
        text = "raid1";
        break;
    case ZUVO_RAID_LEVEL_5:
        text = "raid5";
        break;
    case ZUVO_RAID_LEVEL_6:
        text = "raid6";
        break;
    case ZUVO_RAID_LEVEL_10:
        text = "raid10";
        break;
    case ZUVO_RAID_LEVEL_LINEAR:
        text = "linear";
        break;
    default:
        // An unknown level returns here with empty text, so it never gets the spare suffix.
        return text;
    }
    // One or more spares add the same suffix: a RAID 5 with two of them is "raid5+spare".
    if (pRAID->pDisks != nullptr && ZUVORAIDDiskCount(pRAID->pDisks, ZUVO_RAID_DISK_SPARE) > 0) {
        text += "+spare";
    }
    return text;
}

void SpaceXmlRaidWrite(const SPACE_MAP_WRITER *pWriter, int level, const RAID_INFO *pRAID)
{
    // Entries of an array list can carry a null pInfo as far as this function is concerned: they
    // write nothing and the callers need no check.
    if (pWriter == nullptr || pRAID == nullptr) {
        return;
    }
    FILE *fp = pWriter->fp;
    SpaceXmlIndentWrite(fp, level);
    std::fprintf(fp, "<raid path=\"%s\" uuid=\"%s\" level=\"%s\" version=\"%d.%d\">\n", Esc(pRAID->szPath).c_str(),
                 Esc(pRAID->szUUID).c_str(), LevelText(pRAID).c_str(), pRAID->metadataMajor, pRAID->metadataMinor);
    // At any other detail the raid element stays empty, without a disks wrapper.
    if (pWriter->detail == 2) {
        SpaceXmlIndentWrite(fp, level + 1);
        std::fputs("<disks>\n", fp);
        for (const RAID_DISK *d = pRAID->pDisks; d != nullptr; d = d->next) {
            // The end tag depends on the start tag having been written. A disk that cannot be read
            // is left out whole, and the rest of the members still follow.
            if (SpaceXmlDiskWrite(fp, level + 2, d)) {
                SpaceXmlIndentWrite(fp, level + 2);
                std::fputs("</disk>\n", fp);
            }
        }
        SpaceXmlIndentWrite(fp, level + 1);
        std::fputs("</disks>\n", fp);
    }
    SpaceXmlIndentWrite(fp, level);
    std::fputs("</raid>\n", fp);
}

void DeviceWrite(const SPACE_MAP_WRITER *pWriter, const SPACE_INFO *s)
{
    FILE *fp = pWriter->fp;
    // An unknown type is only logged; the device part depends on the volume group and arrays, not
    // on the type, and is written all the same.
    if (!zuvo::storage::detail::SpaceTypeIsKnown(s->type)) {
        Log(LOG_ERR, "%s:%d unknown space type: %d", __FILE_NAME__, __LINE__, s->type);
    }
    // With a volume group its arrays are nested in lvm and raids, so they start at level 5.
    // Without one the array stands directly in the device element at level 3.
    if (s->pVG != nullptr) {
        const LVM_VG_INFO *vg = s->pVG;
        SpaceXmlIndentWrite(fp, 3);
        std::fprintf(fp,
                     "<lvm path=\"%s\" uuid=\"%s\" designed_pv_counts=\"%d\" status=\"%s\" total_size=\"%llu\" "
                     "free_size=\"%llu\" pe_size=\"%llu\">\n",
                     Esc(vg->szVGPath).c_str(), Esc(vg->szUUID).c_str(), vg->designedPVCount,
                     vg->blNormal ? "normal" : "crashed", vg->totalSize, vg->freeSize, vg->peSize);
        SpaceXmlIndentWrite(fp, 4);
        std::fputs("<raids>\n", fp);
        for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
            SpaceXmlRaidWrite(pWriter, 5, n->pInfo);
        }
        SpaceXmlIndentWrite(fp, 4);
        std::fputs("</raids>\n", fp);
        SpaceXmlIndentWrite(fp, 3);
        std::fputs("</lvm>\n", fp);
    } else if (s->pRAIDList != nullptr) {
        // Without a volume group only the first array of the list is written.
        SpaceXmlRaidWrite(pWriter, 3, s->pRAIDList->pInfo);
    }
}

// The LVs of kind inside their wrapper element.
void LVsWrite(FILE *fp, const LVM_VG_INFO *vg, int kind)
{
    // Any kind other than volume gets the iSCSI wrapper, so callers must pass one of the two.
    const char *wrapper = kind == ZUVO_SPACE_TYPE_VOLUME ? "volumes" : "iscsitrgs";
    SpaceXmlIndentWrite(fp, 3);
    std::fprintf(fp, "<%s>\n", wrapper);
    // A null group leaves the wrapper empty instead of failing; ReferenceWrite passes a pool's
    // group on unchecked.
    for (const LVM_LV_INFO *lv = vg != nullptr ? vg->pLVList : nullptr; lv != nullptr; lv = lv->pNext) {
        if (lv->kind != kind) {
            continue;
        }
        if (kind == ZUVO_SPACE_TYPE_VOLUME) {
            // The reference path becomes path and the LV's own path dev_path, the same order as
            // for a space without a volume group.
            SpaceXmlVolumeWrite(fp, 4, lv->szRefPath, lv->szPath);
        } else {
            SpaceXmlIscsiTrgWrite(fp, 4, lv->szRefPath, lv->szPath);
        }
    }
    SpaceXmlIndentWrite(fp, 3);
    std::fprintf(fp, "</%s>\n", wrapper);
}

// Writes what the space provides. With a volume group that is its LVs of the matching kind in a
// wrapper; without one it is the space itself as a single element with no wrapper.
void ReferenceWrite(FILE *fp, const SPACE_INFO *s)
{
    switch (s->type) {
    case ZUVO_SPACE_TYPE_VOLUME:
        if (s->pVG != nullptr) {
            LVsWrite(fp, s->pVG, ZUVO_SPACE_TYPE_VOLUME);
        } else {
            SpaceXmlVolumeWrite(fp, 3, s->szReference, s->szPath);
        }
        break;
    case ZUVO_SPACE_TYPE_ISCSI:
        if (s->pVG != nullptr) {
            LVsWrite(fp, s->pVG, ZUVO_SPACE_TYPE_ISCSI);
        } else {
            SpaceXmlIscsiTrgWrite(fp, 3, s->szReference, s->szPath);
        }
        break;
    case ZUVO_SPACE_TYPE_POOL:
        // A pool can hold both kinds, so both wrappers are written, even when one has no LVs.
        LVsWrite(fp, s->pVG, ZUVO_SPACE_TYPE_VOLUME);
        LVsWrite(fp, s->pVG, ZUVO_SPACE_TYPE_ISCSI);
        break;
    case ZUVO_SPACE_TYPE_SSD_CACHE:
    // These types leave the reference element empty.
    case ZUVO_SPACE_TYPE_UNUSED:
        break;
    default:
        Log(LOG_ERR, "%s:%d unknown space type: %d", __FILE_NAME__, __LINE__, s->type);
    }
}

}  // namespace

// A null list still gives a complete document with an empty spaces element, while a null writer or
// stream writes nothing. The levels passed here (1 for space, 2 for device and reference) fit the
// fixed level 3 that DeviceWrite and ReferenceWrite start from.
extern "C" void SpaceMapXmlWrite(SPACE_MAP_WRITER *pWriter, const SPACE_INFO *pList)
{
    if (pWriter == nullptr || pWriter->fp == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return;
    }
    FILE *fp = pWriter->fp;
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n", fp);
    for (const SPACE_INFO *s = pList; s != nullptr; s = s->pNext) {
        SpaceXmlIndentWrite(fp, 1);
        std::fprintf(fp, "<space path=\"%s\" reference=\"%s\" >\n", Esc(s->szPath).c_str(), Esc(s->szReference).c_str());
        SpaceXmlIndentWrite(fp, 2);
        std::fputs("<device>\n", fp);
        // This part needs the whole writer because the detail level decides on the member disks;
        // the reference part is the same at each level and takes only the stream.
        DeviceWrite(pWriter, s);
        SpaceXmlIndentWrite(fp, 2);
        std::fputs("</device>\n", fp);
        SpaceXmlIndentWrite(fp, 2);
        std::fputs("<reference>\n", fp);
        ReferenceWrite(fp, s);
        SpaceXmlIndentWrite(fp, 2);
        std::fputs("</reference>\n", fp);
        SpaceXmlIndentWrite(fp, 1);
        std::fputs("</space>\n", fp);
    }
    std::fputs("</spaces>\n", fp);
}

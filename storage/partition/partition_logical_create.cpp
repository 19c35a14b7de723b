// Creates a logical partition (5 or more) of a disk; the first one also gets the extended partition that
// holds them. Returns 0 or -1.
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ha.h"

namespace {

// Puts logical partitions one behind another on a disk, each at a start sector worked out from the
// partition before it and handed to sfdisk. The matching layout row supplies the gap and the
// version that sets the space to keep free, while the table type found on the disk decides whether
// number 5 first needs an extended partition. Higher numbers read their predecessor back from the
// disk, so a disk has to be filled in ascending order from 5.
constexpr unsigned long long kCylinder = 255 * 63;  // sectors of one cylinder
// PlanLayerSize() takes the same 16096 sectors off a layer through kPlanTableReserve, so the two
// values have to change together, or planned sizes no longer match the spacing used here.
constexpr unsigned long long kLogicalOffset = 16096;

// Creates the extended partition 3 over the disk less the space the layout keeps at its end.
int ExtendedCreate(const char *szDiskPath, int version, unsigned long long gap)
{
    using namespace zuvo::storage::detail;
    unsigned long long sectors = 0;
    int rc = ZUVODiskSizeGet(szDiskPath, &sectors);
    if (rc != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to get disk size: %s, ret = %d", __FILE_NAME__, __LINE__,
                            szDiskPath, rc);
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get ext partition size [%s], size=%llu", __FILE_NAME__,
                            __LINE__, szDiskPath, 0ULL);
        return -1;
    }
    unsigned long long reserved = PartitionReservedSectors(version);
    // A disk no larger than the reserved space has no room for data: no size may wrap round.
    unsigned long long size = sectors > reserved ? sectors - reserved : 0;
    // Rounds down to whole cylinders, then to a multiple of 32; * and / bind tighter than &. With
    // 20000000 sectors and layout 7, 10562816 remain after the reserve, 657 cylinders make
    // 10554705, and the mask leaves 10554688.
    size = size / kCylinder * kCylinder & ~31ULL;
    zuvo::platform::Log(LOG_DEBUG, "%s:%d disk %s, size: %llu, reserved: %llu, after cylin: %llu", __FILE_NAME__,
                        __LINE__, szDiskPath, sectors, reserved, size);
    // Zero also comes from a remainder of less than one cylinder, not just from a disk within the
    // reserve.
    if (size == 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get ext partition size [%s], size=%llu", __FILE_NAME__,
                            __LINE__, szDiskPath, size);
        return -1;
    }
    std::string text;
    rc = PartitionToolRun("/sbin/sfdisk",
                          {"-N3", "-E", "-uS", "-q", "-f", "-j" + std::to_string(gap), "-z" + std::to_string(size),
                           "-tf", "-F", szDiskPath},
                          &text, SfdiskOut::DevNullJoined);
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to [%s], err=%d", __FILE_NAME__, __LINE__, text.c_str(), rc);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int ZUVOPartitionLogicalCreate(const char *szDiskPath, const int *pVersion, int num,
                                          unsigned long long size, int type)
{
    using namespace zuvo::storage::detail;
    if (szDiskPath == nullptr || pVersion == nullptr || num < 5) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    zuvo::platform::Log(LOG_DEBUG, "%s:%d partition layout: %d", __FILE_NAME__, __LINE__, *pVersion);
    // Version 0 is looked up as 7, so layout.version is the one to use from here on.
    int row = ZUVOPartitionSupportBuildinStorage(*pVersion, ZUVLCConfSupportRaid());
    if (row < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get partition layout: version=%d", __FILE_NAME__, __LINE__,
                            *pVersion);
        return -1;
    }
    const PartitionLayout &layout = kPartitionLayouts[row];
    int tableType = 0;
    if (ZUVOPartitionTableTypeGet(szDiskPath, &tableType) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get partition layout of '%s'", __FILE_NAME__, __LINE__,
                            szDiskPath);
        return -1;
    }
    int base = num - 1;
    if (num == 5) {
        // Number 5 starts the data area afresh: the old data partitions go before the extended one
        // is made, so a repeated call for 5 drops the higher ones too.
        ZUVOPartitionClean(szDiskPath, ZUVO_PART_CLEAN_DATA);
        if (tableType == ZUVO_PART_TABLE_MSDOS && ExtendedCreate(szDiskPath, layout.version, layout.gap) != 0) {
            return -1;
        }
        if (tableType == ZUVO_PART_TABLE_MSDOS) {
            base = 3;
        } else if (tableType == ZUVO_PART_TABLE_GPT) {
            base = 2;
        } else {
            zuvo::platform::Log(LOG_ERR, "%s:%d bad partition type: %d", __FILE_NAME__, __LINE__, tableType);
            return -1;
        }
    }
    unsigned long long baseStart = 0;
    unsigned long long baseSize = ZUVOPartitionInfoGet(base, szDiskPath, &baseStart, nullptr);
    if (baseSize == ~0ULL) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to RCPartitionConfigs: %d", __FILE_NAME__, __LINE__, base);
        return -1;
    }
    unsigned long long offset = baseStart + kLogicalOffset;
    // Past 5 the start lies behind the previous partition. For 5 on GPT the layout's gap is
    // skipped as well; on MS-DOS it lies inside partition 3, whose size is therefore not added.
    // GPT with layout 7, no RAID and no built-in storage: 4980736 + 4194304 + 262144 + 16096 =
    // 9453280.
    if (num > 5) {
        offset += baseSize;
    } else if (tableType == ZUVO_PART_TABLE_GPT) {
        offset += baseSize + layout.gap;
    }
    std::string sizeText = "-1";
    // A nonzero size obtained while HA is running overrides the caller's; when neither gives one,
    // the tool gets -1 instead of a sector count.
    unsigned long long haSize = ZUVOHAIsRunning() ? ZUVOHADlGetPartitionSize(szDiskPath, 2) : 0;
    if (haSize > 0) {
        sizeText = std::to_string(haSize);
    } else if (size != 0) {
        sizeText = std::to_string(size);
    }
    std::vector<std::string> args = {"-N" + std::to_string(num), "-uS", "-q", "-f", "-o" + std::to_string(offset),
                                     "-z" + sizeText, "-t" + Hex(static_cast<unsigned>(type)), "-F", szDiskPath};
    std::string text;
    int rc = PartitionToolRun("/sbin/sfdisk", args, &text, SfdiskOut::Append, "/var/log/partition");
    zuvo::platform::Log(LOG_DEBUG, "%s:%d %s", __FILE_NAME__, __LINE__, text.c_str());
    if (rc != 0) {
        // The partitioning tool gets a second run before the step counts as failed.
        rc = PartitionToolRun("/sbin/sfdisk", args, &text, SfdiskOut::Append, "/var/log/partition");
    }
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to [%s], err=%d", __FILE_NAME__, __LINE__, text.c_str(), rc);
        return -1;
    }
    return 0;
}

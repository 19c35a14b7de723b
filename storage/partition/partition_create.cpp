// Creates the system partitions (1 and 2) or the data partition (3) of a disk by a layout version.
// Returns 0 or -1.
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ha.h"

// Turns a version into a row of kPartitionLayouts and passes that row's numbers to sfdisk. The
// version comes from the caller or, for NULL, from ZUVOPartitionSysMemberGet, and the row also
// depends on whether the model supports RAID. The flags then choose between the data partition,
// sized by HA or left open, and the system pair, made one after the other. The first failing step
// ends the call, and a partition already made stays.
extern "C" int ZUVOPartitionCreate(const char *szDiskPath, int flags, const int *pVersion)
{
    using namespace zuvo::storage::detail;
    if (szDiskPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int version = 0;
    if (pVersion != nullptr) {
        version = *pVersion;
    } else if (ZUVOPartitionSysMemberGet(&version) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get partition version", __FILE_NAME__, __LINE__);
        return -1;
    }
    int raid = ZUVLCConfSupportRaid();
    int row = ZUVOPartitionSupportBuildinStorage(version, raid);
    // A negative row means no layout was found; it has to be caught here because the row indexes
    // kPartitionLayouts next.
    if (row < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get partition layout: version=%d", __FILE_NAME__, __LINE__,
                            version);
        return -1;
    }
    const PartitionLayout &layout = kPartitionLayouts[row];
    // With RAID support both ids are 0xFD; without it data gets 0x83 and swap 0x82.
    unsigned dataType = raid ? 0xFD : 0x83;
    unsigned swapType = raid ? 0xFD : 0x82;
    std::string text;
    int rc;
    // Data is tested first: when both flags are set, only partition 3 is made.
    if (flags & ZUVO_PART_CREATE_DATA) {
        // 0 covers both HA not running and HA giving no size, and leads to the "-z-1" branch
        // below.
        unsigned long long haSize = ZUVOHAIsRunning() ? ZUVOHADlGetPartitionSize(szDiskPath, 3) : 0;
        std::vector<std::string> args;
        if (haSize > 0) {
            args = {"-N3", "-uS", "-q", "-f", "-j" + std::to_string(layout.gap), "-z" + std::to_string(haSize),
                    "-t" + Hex(dataType), "-F", szDiskPath};
        } else {
            args = {"-N3"};
            if (ZUVODiskSmartTypeGet() == 2) {
                args.push_back("-A");
            }
            for (std::string a : {std::string("-uS"), std::string("-q"), std::string("-f"),
                                  "-j" + std::to_string(layout.gap), std::string("-z-1"), "-t" + Hex(dataType),
                                  std::string("-F"), std::string(szDiskPath)}) {
                args.push_back(a);
            }
        }
        rc = PartitionToolRun("/sbin/sfdisk", args, &text, SfdiskOut::DevNullJoined);
    } else if (flags & ZUVO_PART_CREATE_SYSTEM) {
        if (ZUVOPartitionTableAdd(szDiskPath) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to partition disk %s, err=%d", __FILE_NAME__, __LINE__,
                                szDiskPath, -1);
            return -1;
        }
        rc = PartitionToolRun("/sbin/sfdisk",
                              {"-N1", "-uS", "-q", "-f", "-j" + std::to_string(layout.p1.start),
                               "-z" + std::to_string(layout.p1Size), "-t" + Hex(dataType), "-F", szDiskPath},
                              &text);
        // Checked here because the run for partition 2 overwrites rc; partition 2 is not tried
        // after a failure.
        if (rc != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to partition disk %s, err=%d", __FILE_NAME__, __LINE__,
                                szDiskPath, rc);
            return -1;
        }
        rc = PartitionToolRun("/sbin/sfdisk",
                              {"-N2", "-uS", "-q", "-f", "-j0", "-z" + std::to_string(layout.p2Size),
                               "-t" + Hex(swapType), "-F", szDiskPath},
                              &text);
    } else {
        // With neither flag set no partition is made, yet the version and layout lookups above
        // must still have succeeded.
        return 0;
    }
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to [%s], err=%d", __FILE_NAME__, __LINE__, text.c_str(), rc);
        return -1;
    }
    return 0;
}

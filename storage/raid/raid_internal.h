// What the RAID functions share: parsing "/dev/md%d", the level table, reading one line of a sysfs file and
// running the RAID tool.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zuvostorage/raid.h"

namespace zuvo::storage::raid {

// N of a path that reads "/dev/md%d"; false for any other path.
inline bool MdNumber(const char *szPath, int *pNum)
{
    return szPath != nullptr && std::sscanf(szPath, "/dev/md%d", pNum) == 1;
}

// The level code of a kernel level number; 0 for one the table does not know.
inline int LevelCode(int kernelLevel)
{
    switch (kernelLevel) {
    case 0:
        return ZUVO_RAID_LEVEL_0;
    case 1:
        return ZUVO_RAID_LEVEL_1;
    case 5:
        return ZUVO_RAID_LEVEL_5;
    case 6:
        return ZUVO_RAID_LEVEL_6;
    case 10:
        return ZUVO_RAID_LEVEL_10;
    case -1:
        return ZUVO_RAID_LEVEL_LINEAR;
    default:
        return 0;
    }
}

// Where a command's output goes.
struct RunOutput {
    const char *szFile = nullptr;  // NULL: "/dev/null"; else standard output and error go to this file
};

// Runs a program with args (no shell) and waits. Returns 0 when it exited with 0, its exit status when it
// exited otherwise, and -1 when it could not be run or was killed by a signal: a killed command never counts
// as done. A named output file is written without following a link and never through a name another user
// planted: the old entry is unlinked and a new file made in its place.
int RunTool(const std::vector<std::string> &args, RunOutput out = {});

// The command line as the appliance's logs show it.
std::string CommandText(const std::vector<std::string> &args);

// False (logged, 0x0600) when the record names a UUID and the array running at its path carries another: a
// record gone stale, whose path another array has taken since, which must not be stopped or wiped for it.
bool RecordedArrayRuns(const RAID_INFO *pInfo);

// Runs "mdadm -E" on a device: its output (NULL when it printed nothing) and the run's result as
// ZUVLCProcExecArgvEx gives it.
int Examine(const char *szDev, char **ppOutput);

// The "Data Offset" of a member's superblock in sectors; -1 when its superblock gives none (0.90 metadata, no
// superblock, or the tool cannot be run).
long long DataOffsetSectors(const char *szDev);

// ZUVORAIDCreate with the data offset given in KiB (-1: the tool's own choice), for a re-creation over
// members whose data must stay where it is.
int Create(const RAID_CREATE_REQ *pReq, long long dataOffsetKiB);

// The "sd" disks and partitions of "/proc/partitions" whose md superblock carries szUUID, as "/dev/<name>":
// the one listing by which members of an array that does not run are found, to be wiped or assembled again.
// false when the partition table cannot be read.
bool SuperblockCarriers(const char *szUUID, std::vector<std::string> &devs);

}  // namespace zuvo::storage::raid

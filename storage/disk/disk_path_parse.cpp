// Places a disk or partition name in the appliance: index, kind, slot and partition number.
// Returns 0 with the topology filled, or -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"
#include "zuvostorage/port.h"

namespace {

// Counts from 1, so a gives 1 and z gives 26; other characters, the terminator included, give 0.
int LetterPosition(char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 1 : 0;
}

}  // namespace

extern "C" int ZUVODiskPathParse(const char *szPath, DISK_TOPOLOGY *pTopology)
{
    if (szPath == nullptr || pTopology == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int type = ZUVOExternalDiskPortCheck(szPath);
    if (type == DISK_PORT_TYPE_ERROR) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad paramters: unknown device, disk path: %s", __FILE_NAME__, __LINE__,
                            szPath);
        return -1;
    }
    char disk[32] = {0};
    int part = ZUVODiskPartitionNumGet(zuvo::storage::detail::DiskWithoutDev(szPath), disk, sizeof(disk));
    // 0 stands for a whole disk and goes on; a disk part of 32 characters or more ends here.
    if (part < 0) {
        return -1;
    }
    int kind = ZUVO_DISK_KIND_INTERNAL;
    // A type without a kind is logged and then treated as an internal disk, so the parse still
    // succeeds.
    if (ZUVODiskPortTypeToKind(type, &kind) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unknown diskType", __FILE_NAME__, __LINE__);
        type = DISK_PORT_TYPE_INTERNAL;
        kind = ZUVO_DISK_KIND_INTERNAL;
    }
    const char *letters = std::strncmp(disk, "sd", 2) == 0 ? disk + 2 : disk;
    int index = LetterPosition(letters[0]);
    int slot = 0;
    if (type == DISK_PORT_TYPE_EUNIT) {
        slot = index;
        // With a second letter, the first still gives the slot but the unit lookup gives the
        // index: sdga has slot 7. With one letter both are the same: sdc gives 3 and 3.
        if (letters[0] != '\0' && letters[1] != '\0') {
            char devPath[40];
            char unit[32] = {0};
            std::snprintf(devPath, sizeof(devPath), "/dev/%s", disk);
            index = ZUVOEBoxUnitNameGetByDisk(devPath, unit, sizeof(unit)) + 1;
        }
    }
    // Filled only after the last check, so a failed call leaves the caller's topology untouched.
    pTopology->index = index;
    pTopology->kind = kind;
    pTopology->slot = slot;
    pTopology->partition = part;
    return 0;
}

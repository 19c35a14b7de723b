// Creates one partition on a disk with the partitioning tool, keeping the tool's output per disk under
// "/tmp". Returns 0 or -1.
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"

// Builds one sfdisk command for a single partition, in one of two modes. Create mode takes start,
// size and type from the request; the default mode uses only its number and passes zeros for the
// rest. A path outside "/dev/", a NULL argument or another mode is refused before anything runs.
extern "C" int ZUVOPartitionExec(const char *szDiskPath, const PARTITION_REQUEST *pPart, int mode)
{
    using namespace zuvo::storage::detail;
    if (szDiskPath == nullptr || pPart == nullptr || std::strncmp(szDiskPath, "/dev/", 5) != 0 ||
        (mode != ZUVO_PART_EXEC_CREATE && mode != ZUVO_PART_EXEC_CREATE_DEFAULT)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The rest of the path names the output file: "/dev/sda" gives "/tmp/partition.sda" in create
    // mode.
    std::string name = szDiskPath + 5;
    std::string num = "-N" + std::to_string(pPart->num);
    std::string text;
    int rc;
    if (mode == ZUVO_PART_EXEC_CREATE) {
        // Only partition 1 has the table signature written first; other numbers go straight to
        // sfdisk.
        if (pPart->num == 1 && ZUVOPartitionTableAdd(szDiskPath) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to partition disk %s", __FILE_NAME__, __LINE__, szDiskPath);
            return -1;
        }
        // A size of 0 becomes "-z-1", while 2048 becomes "-z2048".
        std::string size = pPart->size == 0 ? std::string("-z-1") : "-z" + std::to_string(pPart->size);
        rc = PartitionToolRun("/sbin/sfdisk",
                              {num, "-uS", "-q", "-f", "-j" + std::to_string(pPart->start), size,
                               "-t" + Hex(static_cast<unsigned>(pPart->type)), "-F", szDiskPath},
                              &text, SfdiskOut::File, "/tmp/partition." + name);
    } else {
        rc = PartitionToolRun("/sbin/sfdisk", {num, "-q", "-f", "--no-reread", "-o0", "-z0", "-t0", "-F", "-D", szDiskPath},
                              &text, SfdiskOut::File, "/tmp/partition_create." + name);
    }
    if (rc != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to [%s], err=%d", __FILE_NAME__, __LINE__, text.c_str(), rc);
        return -1;
    }
    return 0;
}

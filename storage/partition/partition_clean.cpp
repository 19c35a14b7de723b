// Deletes partitions of a disk (1 and 2, 3 to 128, or all) and writes the table signature again. A delete the
// tool refuses is only logged: the tool reports partitions that were not there as a failure too, and callers
// (the appliance's own tools among them) go on to build the new layout either way.
// Returns 0, or -1 for a NULL disk.
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/partition/partition_internal.h"

extern "C" int ZUVOPartitionClean(const char *szDiskPath, int mode)
{
    if (szDiskPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<std::string> args;
    switch (mode) {
    case ZUVO_PART_CLEAN_SYSTEM:
        args = {"--fast-delete", "1:2", szDiskPath};
        break;
    case ZUVO_PART_CLEAN_DATA:
        args = {"--fast-delete", std::to_string(3) + ":" + std::to_string(128), szDiskPath};
        break;
    case ZUVO_PART_CLEAN_ALL:
        args = {"--fast-delete", "-1", szDiskPath};
        break;
    default:
        break;
    }
    if (!args.empty()) {
        std::string text;
        if (zuvo::storage::detail::PartitionToolRun("/sbin/sfdisk", args, &text) != 0) {
            zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to do '%s'", __FILE_NAME__, __LINE__, text.c_str());
        }
    }
    ZUVOPartitionTableAdd(szDiskPath);
    return 0;
}

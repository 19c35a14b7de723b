// Turns the appliance kernel's automatic remapping of bad sectors on or off for an array, through its
// "auto_remap" attribute (a kernel without it has no such file). Returns 0 or -1.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/raid/raid_internal.h"

extern "C" int ZUVORAIDBadSectorRemap(const char *szPath, int blEnable)
{
    using zuvo::platform::Log;
    if (szPath == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int num = 0;
    if (!zuvo::storage::raid::MdNumber(szPath, &num)) {
        Log(LOG_ERR, "%s:%d invalide path %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    int value = blEnable ? 1 : 0;
    char attr[128], cmd[192], text[4];
    std::snprintf(attr, sizeof(attr), "/sys/block/md%d/md/auto_remap", num);
    std::snprintf(cmd, sizeof(cmd), "echo %d > %s", value, attr);
    int len = std::snprintf(text, sizeof(text), "%d\n", value);
    // The attribute is written as the shell's echo would, but never created where the kernel has none.
    zuvo::core::UniqueFd fd(open(attr, O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || write(fd.get(), text, static_cast<size_t>(len)) != len || fd.close() != 0) {
        Log(LOG_ERR, "%s:%d failed to %s, errno=0x%X", __FILE_NAME__, __LINE__, cmd, static_cast<unsigned>(errno));
        return -1;
    }
    return 0;
}

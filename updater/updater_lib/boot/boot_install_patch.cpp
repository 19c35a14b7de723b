#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/checksum.h"
#include "updater/updater_lib/execute.h"
#include "updater/updater_state.h"

namespace {

// The new boot-partition list is collected in a file of its own: a fixed name in "/tmp" could be a link that
// another user planted there.
class CollectedList {
public:
    CollectedList()
    {
        char name[] = "/tmp/" ZUVO_CHECKSUM_LIST ".tmp.XXXXXX";
        int fd = mkostemp(name, O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            path_ = name;
        }
    }
    ~CollectedList()
    {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }
    bool ok() const { return !path_.empty(); }
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

} // namespace

// Installs the update's images (the current directory holds them) on the mounted boot partition with their
// lines of the checksum list. Returns 0, -1, or the exit code of an unreadable version file.
int ZUVOBootInstallPatch(int fReplaceOnly)
{
    using zuvo::platform::Log;
    using zuvo::updater::boot::Run;

    UPDT_SYS_INFO sys = {};
    int code = 0;
    if (UPDTGetSysVersionInfo("/", &sys, &code) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get sys (/) info", __FILE_NAME__, __LINE__);
        return code;
    }
    UPDT_PATCH_VERSION patch = {};
    if (UPDTGetPatchVersionInfo(gszPatchDir, &patch, &code) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get patch (%s) info", __FILE_NAME__, __LINE__, gszPatchDir);
        return code;
    }

    CollectedList collected;
    if (!fReplaceOnly && !collected.ok()) {
        Log(LOG_ERR, "%s:%d Fail to get checksum. [%s]", __FILE_NAME__, __LINE__, "mkstemp");
        return -1;
    }
    std::string bootList = std::string(ZUVO_BOOT_MOUNT_POINT) + "/" + ZUVO_CHECKSUM_LIST;
    for (int i = 0; i < gPatchInfoCount && gPatchInfo[i].part != nullptr; ++i) {
        const UPDT_PATCH_INFO &rec = gPatchInfo[i];
        if (rec.fneedupdate != 1 || std::strcmp(rec.file, ZUVO_CHECKSUM_LIST) == 0) {
            continue;
        }
        if (!fReplaceOnly) {
            std::string command;
            if (Run({"/bin/grep", "-i", rec.file, ZUVO_CHECKSUM_LIST}, collected.path(), &command) != 0) {
                Log(LOG_ERR, "%s:%d Fail to get checksum. [%s]", __FILE_NAME__, __LINE__, command.c_str());
                return -1;
            }
        } else if (sys.buildnumber == patch.buildnumber &&
                   UPDTReplaceLineByPattern(ZUVO_CHECKSUM_LIST, bootList.c_str(), rec.file) != 0) {
            Log(LOG_ERR, "%s:%d Fail to get update [%s] to checksum.zuvo.", __FILE_NAME__, __LINE__, rec.file);
            return -1;
        }
        if (Run({"/bin/cp", "-f", rec.file, ZUVO_BOOT_MOUNT_POINT}) != 0) {
            Log(LOG_ERR, "%s:%d fail to install patch.", __FILE_NAME__, __LINE__);
            return -1;
        }
    }

    if (!fReplaceOnly) {
        // Both paths are this program's own, so the line can go through the shell runner.
        char command[512];
        std::snprintf(command, sizeof command, "/bin/cp -f %s %s", collected.path(), bootList.c_str());
        int ret = UPDTExecute(command);
        if (ret != 0) {
            Log(LOG_ERR, "%s:%d Cmd [%s] fail, ret = %d [%m]", __FILE_NAME__, __LINE__, command, ret);
            return -1;
        }
    }
    int ret = Run({"/bin/sync"});
    if (ret != 0) {
        Log(LOG_ERR, "%s:%d Cmd [%s] fail, ret = %d", __FILE_NAME__, __LINE__, "/bin/sync", ret);
        return -1;
    }
    return 0;
}

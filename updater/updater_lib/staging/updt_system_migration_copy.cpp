// Keeps the update's boot images, the updater and "VERSION" on the system partition, where a later system
// migration (moving the disks to another appliance) finds the release that the disks hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/staging/staging.h"
#include "updater/updater_lib/staging/staging_internal.h"
#include "zuvocore/system.h"
#include "zuvostorage/disk.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::updater::staging;

const std::string kTarget = std::string(UPDT_ROOT_MOUNT_DIR) + UPDT_SYSTEM_PATCH_DIR;

// Whether the system partition has room for the copies; the copy is made either way, as an older copy
// there is of no use after this update.
void CheckRoom(const char *names, int count)
{
    struct statfs sf {};
    if (statfs(UPDT_ROOT_MOUNT_DIR, &sf) != 0) {
        Log(LOG_ERR, "%s:%d failed to statfs %s", __FILE_NAME__, __LINE__, UPDT_ROOT_MOUNT_DIR);
        Log(LOG_ERR, "%s:%d not enough space for backup zuvo image.", __FILE_NAME__, __LINE__);
        return;
    }
    int64_t left = static_cast<int64_t>(sf.f_bavail) * static_cast<int64_t>(sf.f_bsize);
    for (int i = 0; i < count; ++i) {
        std::string file = InPatchDir(names + i * ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE);
        struct stat st {};
        if (stat(file.c_str(), &st) != 0) {
            Log(LOG_ERR, "%s:%d can't stat file %s", __FILE_NAME__, __LINE__, file.c_str());
            return;
        }
        left -= static_cast<int64_t>(st.st_blocks) * 512;
    }
    if (left < 0) {
        Log(LOG_ERR, "%s:%d not enough space.", __FILE_NAME__, __LINE__);
    }
}

int ExitStatus(int status)
{
    return status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Copy(const char *names, int count)
{
    CheckRoom(names, count);
    // The folder is rebuilt whole: files of an older release must not mix with this one's.
    std::string cmd = "/bin/rm -rf " + kTarget;
    int status = std::system(cmd.c_str());
    if (status != 0) {
        Log(LOG_ERR, "%s:%d fail to clear zuvo boot folder (%s). WEXITSTATUS()=%d", __FILE_NAME__, __LINE__,
            kTarget.c_str(), ExitStatus(status));
    }
    cmd = "/bin/mkdir -p " + kTarget;
    status = std::system(cmd.c_str());
    if (status != 0) {
        Log(LOG_ERR, "%s:%d fail to create zuvo boot folder (%s). WEXITSTATUS()=%d", __FILE_NAME__, __LINE__,
            kTarget.c_str(), ExitStatus(status));
        Log(LOG_ERR, "%s:%d fail to make zuvo boot folder (%s).", __FILE_NAME__, __LINE__, kTarget.c_str());
        return;
    }
    std::vector<std::string> synced = {"/bin/sync"};
    for (int i = 0; i < count; ++i) {
        std::string file = InPatchDir(names + i * ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE);
        synced.push_back(kTarget + "/" + (names + i * ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE));
        ZUVLPROCOPT opt{};
        char *argv[] = {const_cast<char *>("/bin/cp"), const_cast<char *>("-f"), const_cast<char *>(file.c_str()),
                        const_cast<char *>(kTarget.c_str()), nullptr};
        status = ZUVLCProcExecArgvEx(argv[0], argv, &opt);
        if (status != 0) {
            Log(LOG_ERR, "%s:%d fail to backup image files. file(%s), to path(%s), WEXITSTATUS()=%d", __FILE_NAME__,
                __LINE__, file.c_str(), kTarget.c_str(), status);
            Log(LOG_ERR, "%s:%d fail to back up image to %s", __FILE_NAME__, __LINE__, kTarget.c_str());
            return;
        }
    }
    // The copies are the system partition's only record of this release: on the disk before it is unmounted
    // and the run reports success.
    synced.push_back(kTarget);
    std::vector<char *> argv;
    for (auto &a : synced) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ZUVLPROCOPT opt{};
    status = ZUVLCProcExecArgvEx(argv[0], argv.data(), &opt);
    if (status != 0) {
        Log(LOG_ERR, "%s:%d fail to sync image files in path(%s), WEXITSTATUS()=%d", __FILE_NAME__, __LINE__,
            kTarget.c_str(), status);
        Log(LOG_ERR, "%s:%d fail to back up image to %s", __FILE_NAME__, __LINE__, kTarget.c_str());
        return;
    }
    Log(LOG_ERR, "%s:%d successfully backup image for System Migration in path (%s).", __FILE_NAME__, __LINE__,
        kTarget.c_str());
}

} // namespace

void UPDTSystemMigrationCopy(void)
{
    char names[1024] = {};
    int count = 0;
    char szDev[32] = {};
    if (ZUVOSystemPatchFileGet(names, sizeof names, &count) != 0 || count < 0 ||
        count * ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE > static_cast<int>(sizeof names)) {
        Log(LOG_ERR, "%s:%d fail to get system patch file names", __FILE_NAME__, __LINE__);
    } else if (ZUVODiskSysDevicePathGet(szDev, sizeof szDev) != 0 ||
               UPDTMountRootPartition(szDev, UPDT_ROOT_MOUNT_DIR) != 0) {
        // Without the system partition the copy would land in the bare mount point of the running system.
        Log(LOG_ERR, "%s:%d fail to mount root partition at %s", __FILE_NAME__, __LINE__, UPDT_ROOT_MOUNT_DIR);
    } else {
        Copy(names, count);
    }
    UPDTUmount(UPDT_ROOT_MOUNT_DIR);
}

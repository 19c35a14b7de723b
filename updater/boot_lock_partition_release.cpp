#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/boot_lock.h"

// Lowers the install flag and gives the boot lock back. Only a flag this process raised is lowered: the
// kernel counts the writers of the boot disk, and a "0" without its "1" would end another writer's count.
// Returns 1, or 0 when the flag could not be written.
int ZUVOBootPartitionRelease(void)
{
    auto &held = zuvo::updater::bootlock::Held();
    int result = 1;
    if (held.installFlag()) {
        zuvo::core::UniqueFd fd(zuvo::platform::OpenKernelFile(ZUVO_INSTALL_FLAG_FILE, O_RDWR));
        if (!fd) {
            zuvo::platform::Log(LOG_ERR, "%s(%d): failed to open %s", __func__, __LINE__, ZUVO_INSTALL_FLAG_FILE);
            result = 0;
        } else if (write(fd.get(), "0", 1) != 1) {
            zuvo::platform::Log(LOG_ERR, "%s(%d): failed to dec refcnt on %s", __func__, __LINE__,
                                ZUVO_INSTALL_FLAG_FILE);
            result = 0;
        } else {
            held.setInstallFlag(false);
        }
    }
    if (!ZUVOBootSemSignal()) {
        zuvo::platform::Log(LOG_ERR, "Signal fail");
    }
    return result;
}

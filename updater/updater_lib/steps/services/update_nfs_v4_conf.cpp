// Switches NFSv4 on (nfsv4_enable=yes) in "/etc/nfs/zuvo_nfs_conf" when the file exists and lacks the key;
// a value already there stays. Always 0.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvocore/stat.h"

namespace {

constexpr char kNfsConf[] = "/etc/nfs/zuvo_nfs_conf";
constexpr char kKey[] = "nfsv4_enable";

} // namespace

int UpdateNfsV4Conf(void)
{
    char szValue[4] = {};
    if (ZUVLCFileExist(kNfsConf) != 1 || ZUVLCFileGetKeyValue(kNfsConf, kKey, szValue, sizeof(szValue), 0) != 0) {
        return 0;
    }
    if (ZUVLCFileSetKeyValue(kNfsConf, kKey, "yes", nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileSetKeyValue fail szFile=[%s], szKey=[%s], zuvoerr=[0x%04X]",
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, kNfsConf, kKey, ZUVLCErrGet());
    }
    return 0;
}

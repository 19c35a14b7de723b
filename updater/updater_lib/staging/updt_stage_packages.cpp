#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/staging/staging.h"
#include "updater/updater_lib/staging/staging_internal.h"

// Moves the update's package directory and index database to the volume, where the new system installs them
// at its next start. An update without them, or a move that fails, only leaves them out.
void UPDTStagePackages(void)
{
    using zuvo::platform::Log;
    using namespace zuvo::updater::staging;
    std::string packages = InPatchDir(UPDT_PACKAGES);
    if (access(packages.c_str(), F_OK) == 0 && Run({"/bin/mv", "-f", packages, OnVolume(UPDT_STAGED_PACKAGES)}) != 0) {
        Log(LOG_ERR, "%s:%d mv packages to %s/ZuvoUpgradePackages fail.", __FILE_NAME__, __LINE__, gszVolume);
    }
    std::string indexdb = InPatchDir(UPDT_INDEXDB);
    if (access(indexdb.c_str(), F_OK) == 0 && Run({"/bin/mv", "-f", indexdb, OnVolume(UPDT_STAGED_INDEXDB)}) != 0) {
        Log(LOG_ERR, "%s:%d mv indexdb.tgz to %s/ZuvoUpgradeIndexdb.tgz fail.", __FILE_NAME__, __LINE__, gszVolume);
    }
}

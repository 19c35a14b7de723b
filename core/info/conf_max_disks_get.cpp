// The number of disk slots of the model: "maxdisks" of "/etc.defaults/zuvoinfo.conf".
// Returns it, or 0 when it cannot be read.
#include <cstdlib>
#include <syslog.h>

#include "core/info/info_internal.h"
#include "core/internal.h"
#include "zuvocore/file.h"
#include "zuvocore/info.h"

using namespace zuvo::core::info;

int ZUVLCConfMaxDisksGet(void)
{
    char szValue[64];
    if (ZUVLCFileGetKeyValue(kDefaultsFile, "maxdisks", szValue, sizeof szValue, 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ZUVLCFileGetKeyValue(%s,%s)", __FILE_NAME__, __LINE__,
                            kDefaultsFile, "maxdisks");
        return 0;
    }
    return std::atoi(szValue);
}

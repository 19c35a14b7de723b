// A unit takes no lock of its own: each chip operation locks its own host. Returns 1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitSignal(EBOX_HANDLE *)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d This function should not be called!!!.", __FILE_NAME__, __LINE__);
    return 1;
}

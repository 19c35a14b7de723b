// The hand-over of the power-on times to the power micro-controller while that link is not built: it fails, so
// that no change of a power schedule reports success while the hardware keeps its old times.
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

int ZUVOAutoPowerOnSet(void)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d [%s] is not built yet", __FILE_NAME__, __LINE__, "ZUVOAutoPowerOnSet");
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}

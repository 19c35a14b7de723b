// Every migration step whose release change is not built yet. Each one fails, so that a run that reaches it
// reports the step as failed rather than passing over a change that was never made; a step leaves this file
// when its real body arrives.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"

namespace {

int StepNotBuilt(const char *szStep)
{
    zuvo::platform::Log(LOG_ERR, "%s:%d [%s] is not built yet", __FILE_NAME__, __LINE__, szStep);
    return -1;
}

}  // namespace

#define ZUVO_STEP_NOT_BUILT(name)                                                                              \
    int name(void) { return StepNotBuilt(#name); }

extern "C" {
ZUVO_STEP_NOT_BUILT(UpdateRecycleBinConf)
}

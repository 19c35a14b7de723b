// The step of an event at which nothing is due. Returns 0.
#include "updater/updater_lib/config_update.h"

int MigrateNoop(void)
{
    return 0;
}

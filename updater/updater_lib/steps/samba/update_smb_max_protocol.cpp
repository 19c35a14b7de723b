// The release step of the protocol limit's removal. Returns the result of MigrateRemoveSmbMaxProtocol.
#include "updater/updater_lib/config_update.h"

int UpdateSmbMaxProtocol(void)
{
    return MigrateRemoveSmbMaxProtocol();
}

// Drops "max protocol" from [global] of the factory and the live smb.conf; the live file is done even when
// the factory copy failed. Returns 0; -1 when either failed.
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/samba/samba_steps.h"

int MigrateRemoveSmbMaxProtocol(void)
{
    const int defaults = RemoveSmbConfMaxProtocol("/usr/zuvo/etc.defaults/smb.conf");
    const int live = RemoveSmbConfMaxProtocol("/usr/zuvo/etc/smb.conf");
    return defaults == 0 && live == 0 ? 0 : -1;
}

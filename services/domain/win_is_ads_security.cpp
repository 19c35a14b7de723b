// Tells whether the SMB server is an Active Directory member. Returns 1 when the first "security" line of
// smb.conf has the value "ads" (exactly), else 0, also when the file cannot be read.
#include <cstring>

#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

int ZUVOWinIsADSSecurity(void)
{
    char value[8] = {};
    const int r = ZUVLCFileGetKeyValue(zuvo::services::domain::kSmbConf, "security", value, sizeof value, 0);
    return r > 0 && std::strcmp(value, "ads") == 0 ? 1 : 0;
}

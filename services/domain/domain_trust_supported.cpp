// Whether the model offers trusted domains: "supporttrustdomain" of the factory settings must be "yes".
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"

namespace zuvo::services::domain {

int TrustDomainSupported()
{
    char value[8] = {};
    if (ZUVLCFileGetKeyValue(kDefaultsInfoConf, "supporttrustdomain", value, sizeof value, 0) > 0 &&
        std::strcmp(value, "yes") == 0) {
        return 1;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
    return 0;
}

} // namespace zuvo::services::domain

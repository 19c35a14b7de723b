// The router's port-forwarding rule file.
#include "services/servicedef/servicedef_internal.h"
#include "zuvoservices/servicedef.h"

const char *ZUVOPortForwardRuleFileGet(void)
{
    return zuvo::services::servicedef::kRuleFile;
}

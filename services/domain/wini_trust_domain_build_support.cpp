// Whether the domain lists cover the trusted domains too. Returns 1: they always do.
#include "zuvoservices/domain.h"

int WINITrustDomainBuildSupport(void)
{
    return 1;
}

// A new zeroed virtual-host node. Returns it, or NULL when memory is short.
#include <cstdlib>

#include "zuvoservices/vhost.h"

ZUVO_VHOST_INFO *ZUVOVHostInfoAlloc(void)
{
    return static_cast<ZUVO_VHOST_INFO *>(std::calloc(1, sizeof(ZUVO_VHOST_INFO)));
}

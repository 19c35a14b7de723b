// Releases one virtual-host node with its texts (NULL accepted).
#include <cstdlib>

#include "zuvoservices/vhost.h"

void ZUVOVHostInfoFree(ZUVO_VHOST_INFO *pNode)
{
    if (pNode == nullptr) {
        return;
    }
    std::free(pNode->szServerName);
    std::free(pNode->szDocRootName);
    std::free(pNode);
}

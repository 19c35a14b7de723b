// Releases a rule record and its clients; NULL accepted.
#include <cstdlib>

#include "zuvoservices/nfs.h"

void ZUVONFSRuleFree(ZUVO_NFS_RULE *pRule)
{
    if (pRule == nullptr) {
        return;
    }
    for (ZUVO_NFS_CLIENT *c = pRule->pClients; c != nullptr;) {
        ZUVO_NFS_CLIENT *next = c->next;
        std::free(c);
        c = next;
    }
    std::free(pRule);
}

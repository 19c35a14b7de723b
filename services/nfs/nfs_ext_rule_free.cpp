// Releases an extended rule record and its clients; NULL accepted.
#include <cstdlib>

#include "zuvoservices/nfs.h"

void ZUVONFSExtRuleFree(ZUVO_NFS_EXT_RULE *pRule)
{
    if (pRule == nullptr) {
        return;
    }
    for (ZUVO_NFS_EXT_CLIENT *c = pRule->pClients; c != nullptr;) {
        ZUVO_NFS_EXT_CLIENT *next = c->next;
        std::free(c);
        c = next;
    }
    std::free(pRule);
}

// Replaces the entries of a path in an exports file by extended rules (NULL: removes them). 0; -1.
#include "zuvoservices/nfs.h"

int ZUVONFSExtRuleSet(const char *szFile, const char *szPath, const ZUVO_NFS_EXT_RULE *pRule)
{
    return ZUVONFSExportsFileUpdate(szFile, szPath, pRule);
}

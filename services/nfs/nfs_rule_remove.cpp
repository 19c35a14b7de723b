// Removes the entries of a path from an exports file. 0; -1.
#include "zuvoservices/nfs.h"

int ZUVONFSRuleRemove(const char *szFile, const char *szPath)
{
    return ZUVONFSRuleSet(szFile, szPath, nullptr);
}

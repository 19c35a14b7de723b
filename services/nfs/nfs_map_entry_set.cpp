// Writes the entry of a path in "/etc/exports_map" under the identity of its disk ("<GUID>|" or
// "<GUID>|<partition>") for a share on an external disk, else under the path itself. 0; -1.
#include <cstdio>

#include "zuvocore/err.h"
#include "zuvoservices/nfs.h"
#include "zuvostorage/fs_util.h"

int ZUVONFSMapEntrySet(const char *szPath, const ZUVO_NFS_EXT_RULE *pRule)
{
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szGuid[64] = {};
    int partition = 0;
    const int external = ZUVOFSExtDevGuidPartNumGet(szPath, szGuid, sizeof szGuid, &partition);
    if (external < 0) {
        return external;
    }
    char szKey[508];
    if (external == 0) {
        std::snprintf(szKey, sizeof szKey, "%s", szPath);
    } else if (partition <= 1) {
        std::snprintf(szKey, sizeof szKey, "%s|", szGuid);
    } else {
        std::snprintf(szKey, sizeof szKey, "%s|%d", szGuid, partition);
    }
    return ZUVONFSExtRuleSet(ZUVO_NFS_EXPORTS_MAP, szKey, pRule);
}

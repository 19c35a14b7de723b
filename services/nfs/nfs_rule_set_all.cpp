// Writes the rules of a path into "/etc/exports" and, for shares on external disks or on models with
// expansion units, into "/etc/exports_map". 0; -1.
#include <cstring>

#include "zuvoservices/nfs.h"
#include "zuvostorage/ebox.h"

int ZUVONFSRuleSetAll(const char *szPath, const ZUVO_NFS_EXT_RULE *pRule)
{
    const int ret = ZUVONFSExtRuleSet(ZUVO_NFS_EXPORTS, szPath, pRule);
    if (ret != 0) {
        return ret;
    }
    if (ZUVOEBoxIsSupported() == 1 || std::strncmp(szPath, "/volumeUSB", 10) == 0 ||
        std::strncmp(szPath, "/volumeSATA", 11) == 0) {
        return ZUVONFSMapEntrySet(szPath, pRule);
    }
    return 0;
}

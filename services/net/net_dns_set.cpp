// Makes szServer the only fixed DNS server (and, through the list writer, switches to the fixed mode).
// Returns 0; -1 with 0x0D00 for an empty text or one that is no IPv4 or IPv6 address, else the writer's code.
#include <sys/socket.h>

#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvoservices/net.h"

int ZUVLNetDNSSet(const char *szServer)
{
    if (szServer == nullptr || szServer[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int family = ZUVLNetIPFamilyGet(szServer);
    if (family != AF_INET && family != AF_INET6) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(512);
    if (pList == nullptr) {
        return -1;
    }
    int ret = -1;
    if (ZUVLCSzListPush(&pList, szServer) >= 0) {
        ret = ZUVLNetDNSListSet(pList) == 0 ? 0 : -1;
    }
    ZUVLCSzListFree(pList);
    return ret;
}

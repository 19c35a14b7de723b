// The addresses of a name through DNS or NetBIOS, without a port. Returns the count.
#include "zuvoservices/net.h"

int ZUVLNetNmbLookup(const char *szName, ZUVO_NET_ADDR *pAddr, int nMax, int fCountAll)
{
    return ZUVLNetNmbLookupRun(szName, -1, pAddr, nMax, fCountAll);
}

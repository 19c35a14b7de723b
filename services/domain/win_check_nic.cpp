// Keeps in the caller's list only the names of network interfaces that exist (the configured interfaces,
// as the interface enumeration lists them). Returns the list's new item count; -1 (0x0D00 a NULL list, the
// enumeration or a list call failed).
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"
#include "zuvoservices/net.h"

using namespace zuvo::services::domain;

int ZUVOWinCheckNic(ZUVLSZLIST *pList)
{
    if (pList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    constexpr int kMaxInterfaces = 32;
    ZUVO_NET_IF_INFO info[kMaxInterfaces] = {};
    const int n = ZUVLNetGetInterfaceInfo(info, kMaxInterfaces, ZUVO_NET_IF_CARRIER);
    if (n < 0) {
        return -1;
    }
    UniqueSzList names(ZUVLCSzListAlloc(1024));
    if (!names) {
        return -1;
    }
    for (int i = 0; i < n && i < kMaxInterfaces; ++i) {
        ZUVLSZLIST *raw = names.release();
        const int r = ZUVLCSzListPush(&raw, info[i].szName);
        names.reset(raw);
        if (r < 0) {
            return -1;
        }
    }
    if (ZUVLCSzListAnd(pList, names.get(), 0) == nullptr) {
        return -1;
    }
    return pList->nItem;
}

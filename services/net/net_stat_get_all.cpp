// The traffic counters of every interface of "/proc/net/dev", sorted by name.
// Returns the number of entries filled; -1 with 0x0D00, 0x0900 or 0x4000.
#include <cstdlib>

#include "core/internal.h"
#include "platform/net.h"
#include "services/net/net_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::services::net;

int ZUVLNetStatGetAll(ZUVO_NET_STAT *pStat, int nItem)
{
    if (pStat == nullptr || nItem <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(zuvo::platform::FOpenNetDev());
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int n = NetDevParse(fp.get(), pStat, nItem);
    if (n > 0) {
        std::qsort(pStat, static_cast<size_t>(n), sizeof *pStat, ZUVLNetStatCompare);
    }
    return n;
}

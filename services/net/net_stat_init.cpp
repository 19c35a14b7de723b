// A new array of nItem counter entries with every marker 1. NULL with 0x0D00 or 0x0200.
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvoservices/net.h"

ZUVO_NET_STAT *ZUVLNetStatInit(int nItem)
{
    ZUVLC_CHECK_ARG(0 != nItem, nullptr);
    if (nItem < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *pStat = static_cast<ZUVO_NET_STAT *>(std::calloc(static_cast<size_t>(nItem), sizeof(ZUVO_NET_STAT)));
    if (pStat == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    for (int i = 0; i < nItem; i++) {
        pStat[i].marker = 1;
    }
    return pStat;
}

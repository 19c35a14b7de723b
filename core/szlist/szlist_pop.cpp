#include "zuvocore/err.h"
#include "zuvocore/szlist.h"

// Removes the last item; as ZUVLCSzListRemove.
char *ZUVLCSzListPop(ZUVLSZLIST *pList)
{
    if (!pList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    return ZUVLCSzListRemove(pList, pList->nItem - 1);
}

// Links a second list after the last node of the first. Returns 0; -1 when either is missing.
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/vhost.h"

using zuvo::platform::Log;

int ZUVOVHostListAppend(ZUVO_VHOST_INFO *pList, ZUVO_VHOST_INFO *pOther)
{
    if (pList == nullptr || pOther == nullptr) {
        Log(LOG_ERR, "%s:%d Bad Parameters.", __FILE_NAME__, __LINE__);
        return -1;
    }
    while (pList->next != nullptr) {
        pList = pList->next;
    }
    pList->next = pOther;
    return 0;
}

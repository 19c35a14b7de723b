// A copy of a port list, in the same order, at *ppResult. Returns 0; -1 with 0x0D00 or 0x0200 (nothing is
// handed back).
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvoservices/servicedef.h"

int ZUVOServicePortListDup(ZUVO_SERVICE_CONF_PORT **ppResult, const ZUVO_SERVICE_CONF_PORT *pList)
{
    if (ppResult == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_SERVICE_CONF_PORT *head = nullptr;
    ZUVO_SERVICE_CONF_PORT **tail = &head;
    for (const ZUVO_SERVICE_CONF_PORT *p = pList; p != nullptr; p = p->next) {
        auto *node = static_cast<ZUVO_SERVICE_CONF_PORT *>(std::malloc(sizeof(ZUVO_SERVICE_CONF_PORT)));
        if (node == nullptr) {
            ZUVOServicePortListFree(head);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *node = *p;
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    }
    *ppResult = head;
    return 0;
}

// Appends a node at the end of a list; it becomes the head of an empty list.
#include "zuvoservices/vhost.h"

void ZUVOVHostListTail(ZUVO_VHOST_INFO **ppHead, ZUVO_VHOST_INFO *pNode)
{
    if (ppHead == nullptr || pNode == nullptr) {
        return;
    }
    while (*ppHead != nullptr) {
        ppHead = &(*ppHead)->next;
    }
    *ppHead = pNode;
}

// Releases every task of the chain at *ppList, and sets the head to NULL.
#include <cstdlib>

#include "zuvosched/sched_store.h"

void ZUVOSchedTaskListFree(ZUVO_SCHED_TASK **ppList)
{
    if (ppList == nullptr) {
        return;
    }
    for (ZUVO_SCHED_TASK *p = *ppList; p != nullptr;) {
        ZUVO_SCHED_TASK *next = p->pNext;
        std::free(p);
        p = next;
    }
    *ppList = nullptr;
}

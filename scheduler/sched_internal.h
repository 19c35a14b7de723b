// What the scheduler's files share.
#pragma once

#include "zuvosched/sched_task.h"

namespace zuvo::sched {

// Number of rows of parm_table before its end row.
inline int ParmRowCount()
{
    int n = 0;
    while (parm_table[n].szKey != nullptr) {
        ++n;
    }
    return n;
}

} // namespace zuvo::sched

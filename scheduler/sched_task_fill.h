// The fill of a task record from the values of its stored keys, for every way of looking them up: the
// stored pairs in a string hash, or taken straight from the text of the store.
#pragma once

#include <cstddef>
#include <cstring>

#include "zuvosched/sched_task.h"

namespace zuvo::sched {

// The row of parm_table that holds the command.
inline int CmdRow()
{
    static const int row = [] {
        int i = 0;
        while (parm_table[i].szKey != nullptr && std::strcmp(parm_table[i].szKey, "cmd") != 0) {
            ++i;
        }
        return i;
    }();
    return row;
}

// TaskFromHash with the stored value of the key of row i given by valueOf(context, i) (NULL when the key is
// not stored).
int TaskFromValues(ZUVO_SCHED_TASK *pTask, const char *(*valueOf)(const void *context, int row), const void *context,
                   size_t &cmdZeroFrom);

} // namespace zuvo::sched

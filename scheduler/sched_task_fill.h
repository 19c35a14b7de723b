// The fill of a task record from the values of its stored keys, for every way of looking them up: the
// stored pairs in a string hash, or taken straight from the text of the store.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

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

// TaskFromHash with the stored value of the key of row i given by valueOf(context, i): a text without a NUL
// byte, whose data() is NULL when the key is not stored. Unless terminated, a value need not be followed by a
// NUL, so that the pairs of a store's text are read where they lie; 0x0200 then when a long value that a
// converter takes cannot be copied.
int TaskFromValues(ZUVO_SCHED_TASK *pTask, std::string_view (*valueOf)(const void *context, int row),
                   const void *context, bool terminated, size_t &cmdZeroFrom);

} // namespace zuvo::sched

// Compares the signed 32-bit fields at pField1 and pField2. Returns -1, 0 or 1; -1 with 0x0D00 for NULL.
#include <cstdint>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedConvIntCompare(const void *pField1, const void *pField2)
{
    ZUVLC_CHECK_ARG_TEXT(pField1 != nullptr && pField2 != nullptr, "((void *)0) != private_data", -1);
    int32_t a = *static_cast<const int32_t *>(pField1);
    int32_t b = *static_cast<const int32_t *>(pField2);
    return a < b ? -1 : a > b ? 1 : 0;
}

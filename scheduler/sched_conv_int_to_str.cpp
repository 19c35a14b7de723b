// Prints the signed 32-bit field at private_data in decimal into str, cut to cbStr bytes.
// Returns 0; -1 with 0x0D00 for a NULL argument.
#include <cstdint>
#include <cstdio>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedConvIntToStr(void *private_data, char *str, size_t cbStr)
{
    ZUVLC_CHECK_ARG_TEXT(private_data != nullptr, "((void *)0) != private_data", -1);
    ZUVLC_CHECK_ARG_TEXT(str != nullptr, "NULL != str", -1);
    std::snprintf(str, cbStr, "%ld", static_cast<long>(*static_cast<const int32_t *>(private_data)));
    return 0;
}

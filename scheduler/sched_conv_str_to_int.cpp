// Reads str as a signed decimal number into the 32-bit field at private_data. The text is not checked: what does
// not parse gives 0, and a number beyond 32 bits is held at the limit, as on the appliance, whose long has 32.
// Returns 0; -1 with 0x0D00 for a NULL argument.
#include <cstdint>
#include <cstdlib>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedConvStrToInt(void *private_data, const char *str)
{
    ZUVLC_CHECK_ARG_TEXT(private_data != nullptr, "((void *)0) != private_data", -1);
    ZUVLC_CHECK_ARG_TEXT(str != nullptr, "NULL != str", -1);
    long value = std::strtol(str, nullptr, 10);
    *static_cast<int32_t *>(private_data) = value > INT32_MAX   ? INT32_MAX
                                            : value < INT32_MIN ? INT32_MIN
                                                                : static_cast<int32_t>(value);
    return 0;
}

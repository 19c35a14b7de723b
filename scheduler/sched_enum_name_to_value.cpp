// The value of enum_list whose name is exactly szName. -1 with 0x2000 when absent, 0x0D00 for NULL arguments.
#include <cstring>

#include "core/internal.h"
#include "zuvosched/sched_enum.h"

int ZUVOSchedEnumNameToValue(const ZUVO_SCHED_ENUM *enum_list, const char *szName)
{
    ZUVLC_CHECK_ARG_TEXT(enum_list != nullptr, "((void *)0) != enum_list", -1);
    ZUVLC_CHECK_ARG_TEXT(szName != nullptr, "NULL != szName", -1);
    for (const ZUVO_SCHED_ENUM *e = enum_list; e->szName != nullptr; ++e) {
        if (std::strcmp(e->szName, szName) == 0) {
            return e->value;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}

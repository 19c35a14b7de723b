// The name of value in enum_list. NULL with 0x2000 when the list does not hold it, 0x0D00 for a NULL list.
#include "core/internal.h"
#include "zuvosched/sched_enum.h"

const char *ZUVOSchedEnumValueToName(const ZUVO_SCHED_ENUM *enum_list, int value)
{
    ZUVLC_CHECK_ARG_TEXT(enum_list != nullptr, "((void *)0) != enum_list", nullptr);
    for (const ZUVO_SCHED_ENUM *e = enum_list; e->szName != nullptr; ++e) {
        if (e->value == value) {
            return e->szName;
        }
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return nullptr;
}

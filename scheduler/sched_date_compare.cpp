// Compares two dates by year, then month, then day, each as an unsigned number; hour and minute play no part.
// Returns -1, 0 or 1; -1 with 0x0D00 for a NULL date.
#include <cstdint>

#include "core/internal.h"
#include "zuvosched/sched_date.h"

int ZUVOSchedDateCompare(const ZUVO_SCHED_DATE *pDate1, const ZUVO_SCHED_DATE *pDate2)
{
    ZUVLC_CHECK_ARG_TEXT(pDate1 != nullptr, "((void *)0) != pDate1", -1);
    ZUVLC_CHECK_ARG_TEXT(pDate2 != nullptr, "NULL != pDate2", -1);
    const int32_t ZUVO_SCHED_DATE::*fields[] = {&ZUVO_SCHED_DATE::year, &ZUVO_SCHED_DATE::month, &ZUVO_SCHED_DATE::day};
    for (auto field : fields) {
        auto a = static_cast<uint32_t>(pDate1->*field);
        auto b = static_cast<uint32_t>(pDate2->*field);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

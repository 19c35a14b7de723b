// Tells whether id is the id of a power entry (its ten-millions digit 6 to 9) and decodes it: enabled for
// kinds 7 and 9, power off for kinds 8 and 9, the mask from the digits below the kind (taken as a byte), the
// hour from the hundreds and the minute from the last two digits.
// Returns 1 for a power id (the entry and kind through the pointers that are not NULL), else 0.
#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_id_decode(long id, ZUVO_AUTOPOWER_SCHED *pEntry, int *pIsOff)
{
    long kind = id / 10000000;
    if (kind < 6 || kind > 9) {
        return 0;
    }
    if (pEntry != nullptr) {
        pEntry->enabled = (kind == 7 || kind == 9) ? 1 : 0;
        pEntry->mask = static_cast<uint8_t>(id / 10000 - kind * 1000);
        pEntry->hour = static_cast<uint8_t>(id / 100 % 100);
        pEntry->minute = static_cast<uint8_t>(id % 100);
    }
    if (pIsOff != nullptr) {
        *pIsOff = (kind == 8 || kind == 9) ? 1 : 0;
    }
    return 1;
}

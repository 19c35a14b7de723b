// Writes one list of the power schedule file: its header line, then one packed number per entry (enabled in
// bit 24, the mask from bit 16, the hour from bit 8 and the minute, each cut to its width).
// Returns 0; -1 when a write failed.
#include <cstdio>

#include "scheduler/backends/backend_zuvoautopower.h"

using namespace zuvo::sched::autopower;

int AutoPowerConfSectionWrite(FILE *file, int isOff, int count, const ZUVO_AUTOPOWER_SCHED *entries)
{
    ZUVLC_CHECK_ARG(file != nullptr, -1);
    ZUVLC_CHECK_ARG(entries != nullptr || count <= 0, -1);
    if (std::fprintf(file, "[%s]\n", Header(isOff)) < 0) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const ZUVO_AUTOPOWER_SCHED &e = entries[i];
        int packed = (e.enabled & 1) << 24 | (e.mask & 0x7F) << 16 | (e.hour & 0x1F) << 8 | (e.minute & 0x3F);
        if (std::fprintf(file, "%d\n", packed) < 0) {
            return -1;
        }
    }
    return 0;
}

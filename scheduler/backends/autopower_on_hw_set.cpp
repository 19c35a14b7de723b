// Sets the hardware power-on schedule. The hardware keeps UTC, so each entry of an enabled record is moved by
// the standard offset of the local time zone (daylight saving as it is now taken away), its days moving with
// it when the time crosses midnight. Then the power micro-controller is told whether scheduling is on (the
// result of that is not looked at).
// Returns 0; -1 with 0x0D00 (NULL record), or when the device cannot be opened or refuses the record.
#include <ctime>
#include <fcntl.h>

#include "platform/bios_power.h"
#include "platform/clock.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvostorage/port.h"

static_assert(sizeof(ZUVO_AUTOPOWER_HW_SCHED) == sizeof(zuvo::platform::BiosPowerOnRecord));

namespace {

// Seconds that local standard time lies west of UTC, now.
long StandardOffset()
{
    time_t now = zuvo::platform::Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    long shift = 0;
    if (tm.tm_isdst == 1) {
        tm.tm_isdst = 0;
        shift = static_cast<long>(mktime(&tm) - now);
    }
    return timezone - shift;
}

ZUVO_AUTOPOWER_HW_ENTRY ToUtc(const ZUVO_AUTOPOWER_HW_ENTRY &e, long offset)
{
    static constexpr uint8_t kDay[] = {64, 1, 2, 4, 8, 16, 32, 64, 1};
    long offHours = offset / 3600;
    long offMinutes = (offset - offHours * 3600) / 60;
    long m = e.minute + offMinutes;
    long h = e.hour + offHours + 24;
    if (m < 0) {
        --h;
    } else if (m > 59) {
        ++h;
    }
    m = (m + 60) % 60;
    long s = h / 24;
    // Only hours the hardware could not hold lie outside the three days; they keep the last one.
    if (s < 0) {
        s = 0;
    } else if (s > 2) {
        s = 2;
    }
    ZUVO_AUTOPOWER_HW_ENTRY out{};
    out.minute = static_cast<uint8_t>(m);
    out.hour = static_cast<uint8_t>(h - 24 * s);
    for (int k = 0; k < 7; ++k) {
        if (e.mask >> k & 1) {
            out.mask |= kDay[s + k];
        }
    }
    return out;
}

} // namespace

int ZUVOAutoPowerOnHWSet(const ZUVO_AUTOPOWER_HW_SCHED *pHwSched)
{
    if (pHwSched == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(ZUVOBiosDevOpen());
    if (!fd) {
        return -1;
    }
    ZUVO_AUTOPOWER_HW_SCHED hw = *pHwSched;
    if (pHwSched->enabled != 0) {
        hw = ZUVO_AUTOPOWER_HW_SCHED{};
        hw.count = pHwSched->count;
        hw.enabled = pHwSched->enabled;
        long offset = StandardOffset();
        int n = pHwSched->count < 0 ? 0 : pHwSched->count > ZUVO_AUTOPOWER_MAX_ENTRIES ? ZUVO_AUTOPOWER_MAX_ENTRIES
                                                                                       : pHwSched->count;
        for (int i = 0; i < n; ++i) {
            hw.entries[i] = ToUtc(pHwSched->entries[i], offset);
        }
    }
    if (zuvo::platform::BiosPowerRequest(fd.get(), zuvo::platform::kBiosPowerOnSet, &hw) < 0) {
        return -1;
    }
    ZUVOHWEventSend(pHwSched->enabled == 0 ? ZUVO_HW_EVENT_POWER_ON_DISABLED : ZUVO_HW_EVENT_POWER_ON_ENABLED, 0,
                    nullptr);
    return 0;
}

// Decides the low-power standby (EuP) of the SuperIO chip: the device's answer 2 leaves it alone; wake-on-LAN
// on any LAN port needs it off; an answer of 0 allows it; otherwise it is off exactly while an enabled
// power-on entry needs the hardware to wake the appliance.
// Returns 0; -1 with 0x0900 (no device), 0x2A00 (no LAN port) or the code of the list's read.
#include <cstdio>

#include "platform/bios_power.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvoservices/net.h"
#include "zuvostorage/port.h"

int ZUVOEupStatusModify(void)
{
    zuvo::core::UniqueFd fd(ZUVOBiosDevOpen());
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int r = zuvo::platform::BiosPowerRequest(fd.get(), zuvo::platform::kBiosEupMode, nullptr);
    if (r == 2) {
        return 0;
    }
    int ports = ZUVOLanPortNumGet();
    if (ports <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    for (int i = 0; i < ports; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "eth%d", i);
        if (ZUVLNetWOLIsEnabled(name) == 1) {
            ZUVOSuperIOEupControl(0);
            return 0;
        }
    }
    if (r == 0) {
        ZUVOSuperIOEupControl(1);
        return 0;
    }
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = ZUVOAutoPowerConfGet(0, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);
    if (count < 0) {
        return -1;
    }
    bool scheduled = false;
    for (int i = 0; i < count; ++i) {
        scheduled = scheduled || entries[i].enabled == 1;
    }
    ZUVOSuperIOEupControl(scheduled ? 0 : 1);
    return 0;
}

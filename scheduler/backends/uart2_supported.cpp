// Tells whether the model talks to its power micro-controller over the serial line: "supportuart2" of the
// model's defaults is exactly "yes". The setting is read on the first call and kept for the process.
// Returns 1 or 0.
#include <cstring>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvocore/file.h"

int UART2Supported(void)
{
    static bool read = false;
    static bool supported = false;
    if (!read) {
        char value[512] = {};
        supported = ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", "supportuart2", value, sizeof value, 0) >
                        0 &&
                    std::strcmp(value, "yes") == 0;
        read = true;
    }
    return supported ? 1 : 0;
}

// The number of LAN ports: the kernel's count of internal interfaces when it gives one above 0, else the
// model's "maxlanport" setting, else 1.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvocore/file.h"

int ZUVOLanPortNumGet(void)
{
    FILE *fp = zuvo::platform::FOpenKernelFile("/proc/sys/kernel/zuvo_internal_netif_num", "re");
    if (fp != nullptr) {
        int n = 0;
        bool read = std::fscanf(fp, "%d", &n) == 1;
        std::fclose(fp);
        if (read && n > 0) {
            return n;
        }
    }
    char value[16] = {};
    if (ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", "maxlanport", value, sizeof value, 0) > 0) {
        return std::atoi(value);
    }
    return 1;
}

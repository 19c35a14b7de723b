#include <cstdio>
#include <memory>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/system.h"

namespace {

struct PipeCloser {
    void operator()(FILE *fp) const { pclose(fp); }
};

} // namespace

// 0 and the first four figures of "/proc/meminfo" in *pInfo, each taken from its line only when that line is
// where the kernel of the appliance puts it (a figure whose line is elsewhere keeps the caller's value); -1.
int ZUVOSystemMemInfoGet(ZUVO_SYSTEM_MEM_INFO *pInfo)
{
    if (pInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char command[64];
    std::snprintf(command, sizeof(command), "cat %s", "/proc/meminfo");
    std::unique_ptr<FILE, PipeCloser> fp(popen(command, "re"));
    if (!fp) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to read meminfo", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Line by line, each with its own format: a kernel that lists another figure in between leaves the later
    // fields as they were.
    unsigned long *fields[] = {&pInfo->ulTotal, &pInfo->ulFree, &pInfo->ulBuffers, &pInfo->ulCached};
    char buf[256];
    for (int i = 0; i < 4 && std::fgets(buf, sizeof(buf), fp.get()) != nullptr; i++) {
        unsigned long value = 0;
        int n = i == 0   ? std::sscanf(buf, "MemTotal: %lu", &value)
                : i == 1 ? std::sscanf(buf, "MemFree: %lu", &value)
                : i == 2 ? std::sscanf(buf, "Buffers: %lu", &value)
                         : std::sscanf(buf, "Cached: %lu", &value);
        if (n == 1) {
            *fields[i] = value;
        }
    }
    return 0;
}

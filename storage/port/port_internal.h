// What the two port listers share: which disks of "/sys/block" have a port kind.
#pragma once

#include <cerrno>
#include <cstring>
#include <glob.h>
#include <string>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "zuvostorage/port.h"

namespace zuvo::storage::detail {

// Names of the disks of one port kind, in glob order. 0, or -1 after logging (the caller's file and line).
inline int PortDiskNames(DISK_PORT_TYPE type, std::vector<std::string> &names, const char *file, int line)
{
    const char *pattern;
    switch (type) {
    case DISK_PORT_TYPE_INTERNAL:
    case DISK_PORT_TYPE_ESATA:
    case DISK_PORT_TYPE_EUNIT:
    case DISK_PORT_TYPE_USB:
    case DISK_PORT_TYPE_CACHE:
        pattern = "/sys/block/sd*";
        break;
    case DISK_PORT_TYPE_ZUVOBOOT:
        pattern = "/sys/block/zuvoboot";
        break;
    case DISK_PORT_TYPE_ISD:
        pattern = "/sys/block/isd*";
        break;
    default:
        platform::Log(LOG_ERR, "%s:%d disk port type doesn't exist", file, line);
        return -1;
    }
    glob_t g{};
    int rc = glob(pattern, 0, nullptr, &g);
    if (rc == GLOB_NOMATCH) {
        globfree(&g);
        return 0;
    }
    if (rc == GLOB_NOSPACE) {
        platform::Log(LOG_ERR, "%s:%d out of memory to alloc glob function when looking for:%s", file, line, pattern);
        globfree(&g);
        return -1;
    }
    if (rc == GLOB_ABORTED) {
        platform::Log(LOG_ERR, "%s:%d read error :%s", file, line, pattern);
        globfree(&g);
        return -1;
    }
    if (rc != 0) {
        globfree(&g);
        return -1;
    }
    for (size_t i = 0; i < g.gl_pathc; ++i) {
        const char *slash = std::strrchr(g.gl_pathv[i], '/');
        const char *name = slash ? slash + 1 : g.gl_pathv[i];
        if (ZUVOExternalDiskPortCheck(name) == type) {
            names.emplace_back(name);
        }
    }
    globfree(&g);
    return 0;
}

}  // namespace zuvo::storage::detail

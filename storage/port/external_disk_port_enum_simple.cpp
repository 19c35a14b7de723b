// The names of the disks of one port kind as one text, each followed by a blank.
// Returns 0, or -1 (0xBE00 when the names do not fit into the buffer).
#include <cstring>
#include <syslog.h>

#include "storage/port/port_internal.h"
#include "zuvocore/err.h"

extern "C" int ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE type, char *buf, int cbBuf)
{
    if (type == DISK_PORT_TYPE_ERROR || buf == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d return buf can not be NULL", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<std::string> names;
    buf[0] = '\0';
    if (zuvo::storage::detail::PortDiskNames(type, names, __FILE_NAME__, __LINE__) != 0) {
        return -1;
    }
    size_t used = 0;
    for (const std::string &name : names) {
        // A list cut short would hide disks from callers that act on all of them.
        if (used + name.size() + 1 >= static_cast<size_t>(cbBuf)) {
            buf[0] = '\0';
            ZUVLC_ERR_SET(0xBE00);
            return -1;
        }
        std::memcpy(buf + used, name.data(), name.size());
        used += name.size();
        buf[used++] = ' ';
        buf[used] = '\0';
    }
    return 0;
}

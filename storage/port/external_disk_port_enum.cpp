// Appends the names of the disks of one port kind to a list and sorts it. Returns 0 or -1.
#include <syslog.h>

#include "storage/port/port_internal.h"
#include "zuvocore/szlist.h"

extern "C" int ZUVOExternalDiskPortEnum(DISK_PORT_TYPE type, ZUVLSZLIST **ppList)
{
    if (type == DISK_PORT_TYPE_ERROR || ppList == nullptr || *ppList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d device name list can not be NULL", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::vector<std::string> names;
    if (zuvo::storage::detail::PortDiskNames(type, names, __FILE_NAME__, __LINE__) != 0) {
        return -1;
    }
    for (const std::string &name : names) {
        if (ZUVLCSzListPush(ppList, name.c_str()) < 0) {
            return -1;
        }
    }
    ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_SORT_STRCMP);
    return 0;
}

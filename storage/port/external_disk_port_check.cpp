// Classifies a disk or partition name by the port bitmaps of the model.
// Returns the DISK_PORT_TYPE; 0 (DISK_PORT_TYPE_ERROR) when it cannot tell.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"

namespace {

constexpr const char kDefaults[] = "/etc.defaults/zuvoinfo.conf";

// The port bitmaps of the model. They count as loaded while the USB map is not 0, so a model whose defaults
// lack the USB ports is asked again on every call (within one listing, once).
struct PortMaps {
    uint64_t usb = 0;
    uint64_t esata = 0;
    uint64_t internal = 0;
    uint64_t cache = 0;
};
PortMaps gMaps;

bool ReadMap(const char *key, uint64_t &map)
{
    char value[65] = {0};
    if (zuvo::storage::detail::FsKeyValueGet(kDefaults, key, value, sizeof(value), 0) < 1) {
        return false;
    }
    map = std::strtoull(value, nullptr, 16);
    return true;
}

bool LoadMaps()
{
    if (gMaps.usb != 0) {
        return true;
    }
    if (!ReadMap("usbportcfg", gMaps.usb)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get %s key from %s Error", __FILE_NAME__, __LINE__, "usbportcfg", kDefaults);
        return false;
    }
    ReadMap("esataportcfg", gMaps.esata);
    ReadMap("internalportcfg", gMaps.internal);
    ReadMap("cacheportcfg", gMaps.cache);
    return true;
}

// The expansion-unit list is a text of names each followed by a blank; a name counts only as a whole entry,
// so that "sde" is not taken for "sdea".
bool InEunitList(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        size_t end = list.find(' ');
        std::string_view entry = list.substr(0, end);
        if (entry == name) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        list.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

extern "C" DISK_PORT_TYPE ZUVOExternalDiskPortCheck(const char *szDisk)
{
    if (szDisk == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d device path should not be NULL", __FILE_NAME__, __LINE__);
        return DISK_PORT_TYPE_ERROR;
    }
    char disk[32] = {0};
    if (ZUVODiskPartitionNumRemove(szDisk, disk, sizeof(disk)) != 0) {
        return DISK_PORT_TYPE_ERROR;
    }
    const char *name = disk;
    if (const char *dev = std::strstr(disk, "/dev"); dev != nullptr) {
        name = std::strlen(dev) >= 5 ? dev + 5 : "";
    }
    if (std::strncmp(name, "zuvoboot", 8) == 0) {
        return DISK_PORT_TYPE_ZUVOBOOT;
    }
    if (!LoadMaps()) {
        return DISK_PORT_TYPE_ERROR;
    }
    if (std::strncmp(name, "isd", 3) == 0) {
        return DISK_PORT_TYPE_ISD;
    }
    // Only "sd" and a letter name a disk; any other third character would shift the bit out of the map.
    if (std::strncmp(name, "sd", 2) != 0 || name[2] < 'a' || name[2] > 'z') {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d expected sdx or /dev/sdx, not %s, not match any port type",
                            __FILE_NAME__, __LINE__, name);
        return DISK_PORT_TYPE_ERROR;
    }
    uint64_t bit = uint64_t{1} << (name[2] - 'a');
    if (gMaps.esata & bit) {
        char list[1024] = {0};
        if (ZUVOExternalDiskPortEnumEunit(0, list, sizeof(list)) != 0 || list[0] == '\0') {
            return DISK_PORT_TYPE_ESATA;
        }
        return InEunitList(list, name) ? DISK_PORT_TYPE_EUNIT : DISK_PORT_TYPE_ESATA;
    }
    if (gMaps.internal & bit) {
        return DISK_PORT_TYPE_INTERNAL;
    }
    if (gMaps.usb & bit) {
        return DISK_PORT_TYPE_USB;
    }
    if (gMaps.cache & bit) {
        return DISK_PORT_TYPE_CACHE;
    }
    return DISK_PORT_TYPE_NONE;
}

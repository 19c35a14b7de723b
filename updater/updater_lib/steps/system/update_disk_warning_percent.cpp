// Moves the free-space warning thresholds of the external-disk kinds one place round (usb takes sdcard's,
// sdcard esata's, esata usb's old value), first for the whole-disk keys, then for the partition keys: the
// old release stored each kind's value under the key of another. Returns 0, or -1 at the first key that is
// missing or cannot be written; what was written before stays.
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"

namespace {

constexpr const char *kInfo = "/etc/zuvoinfo.conf";
constexpr int kValueSize = 32;

bool Get(const char *szKey, char *szValue)
{
    if (ZUVLCFileGetKeyValue(kInfo, szKey, szValue, kValueSize, 0) < 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get key %s from file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            szKey, kInfo);
        return false;
    }
    return true;
}

bool Set(const char *szKey, const char *szValue)
{
    if (ZUVLCFileSetKeyValue(kInfo, szKey, szValue, "%s=\"%s\"\n") < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to Set key %s to file %s.", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            szKey, kInfo);
        return false;
    }
    return true;
}

bool Rotate(const char *szUsb, const char *szSdcard, const char *szEsata)
{
    char usb[kValueSize] = "0.01";
    char value[kValueSize] = "0.01";
    return Get(szUsb, usb) && Get(szSdcard, value) && Set(szUsb, value) && Get(szEsata, value) &&
           Set(szSdcard, value) && Set(szEsata, usb);
}

} // namespace

int UpdateDiskWarningPercent(void)
{
    if (!Rotate("usb_disk_warning_percent", "sdcard_warning_percent", "esata_disk_warning_percent") ||
        !Rotate("usb_partition_warning_percent", "sdcard_partition_warning_percent",
                "esata_partition_warning_percent")) {
        return -1;
    }
    return 0;
}

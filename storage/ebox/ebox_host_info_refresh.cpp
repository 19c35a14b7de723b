// Reads vendor id, chip id, device list and deep-sleep support of a host record through its handle.
// Returns 1 when all four were read, else 0.
#include <cstdio>
#include <cstring>

#include "zuvocore/str.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/ebox.h"

// Queries the chip through the operation slots of the record's handle, which must be filled
// beforehand, and stops at the first failure, leaving the fields read so far in the record.
extern "C" int ZUVOEBoxHostInfoRefresh(EBOX_HOST_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return 0;
    }
    EBOX_HANDLE *h = &pInfo->handle;
    char value[128] = {0};
    if (h->ops.VendorIDGet == nullptr || h->ops.VendorIDGet(h, value, sizeof(value)) != 1) {
        return 0;
    }
    // Keeps at most 31 characters: a 40-character id loses its last 9.
    std::snprintf(pInfo->szVendorId, sizeof(pInfo->szVendorId), "%.31s", value);
    std::memset(value, 0, sizeof(value));
    if (h->ops.DeviceIDGet == nullptr || h->ops.DeviceIDGet(h, value, sizeof(value)) != 1) {
        return 0;
    }
    std::snprintf(pInfo->szDeviceId, sizeof(pInfo->szDeviceId), "%.31s", value);
    std::memset(value, 0, sizeof(value));
    if (h->ops.DeviceListGet == nullptr || h->ops.DeviceListGet(h, value, sizeof(value)) != 1) {
        return 0;
    }
    // Drops the list of an earlier refresh, so that a repeated call replaces the devices.
    ZUVLCSzListFree(pInfo->pDeviceList);
    pInfo->pDeviceList = ZUVLCSzListAlloc(512);
    if (pInfo->pDeviceList == nullptr || ZUVLCStrSep(value, ",", &pInfo->pDeviceList) < 0) {
        return 0;
    }
    char sleep[32] = "no";
    if (ZUVOEBoxInfoKeyGet("deepsleep_support", h->szInfoPath, sleep, sizeof(sleep)) != 1) {
        // An unreadable key counts as no support and does not fail the refresh.
        std::snprintf(sleep, sizeof(sleep), "no");
    }
    pInfo->deepSleep = std::strcmp(sleep, "yes") == 0 ? 1 : 0;
    return 1;
}

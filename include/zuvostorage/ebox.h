// Expansion units: disk enclosures cabled to a SATA host, each with one or more port multipliers (chips) that
// the kernel shows as SCSI hosts with "zuvo_pm_info" and "zuvo_pm_gpio". Handles of one chip or one unit with
// their operation slots, the host records of the units, and the unit that holds a disk.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tag_EBOX_HANDLE EBOX_HANDLE;

// Operation slots of a handle. A slot may be NULL; every caller tests a slot before it calls it.
typedef struct {
    int (*GpioValueAdjust)(EBOX_HANDLE *, int value);
    int (*WritePreHook)(EBOX_HANDLE *, int value);
    int (*ReadGpio)(EBOX_HANDLE *, int reg, unsigned *pValue);
    int (*WriteGpio)(EBOX_HANDLE *, int value);
    int (*IsPowerOn)(EBOX_HANDLE *, const int *pPreread);
    int (*WhichFanErr)(EBOX_HANDLE *, const int *pPreread);
    int (*FanspeedGet)(EBOX_HANDLE *);
    const char *(*UniqueGet)(EBOX_HANDLE *);
    int (*PowerControl)(EBOX_HANDLE *, int on);
    int (*LedRaidReadyControl)(EBOX_HANDLE *, int state);
    int (*LedDiskStatusControl)(EBOX_HANDLE *, int state, unsigned bay);
    int (*LedDiskStatusAllControl)(EBOX_HANDLE *, int state);
    int (*FanControl)(EBOX_HANDLE *, unsigned level);
    int (*VendorIDGet)(EBOX_HANDLE *, char *buf, int cbBuf);
    int (*DeviceIDGet)(EBOX_HANDLE *, char *buf, int cbBuf);
    int (*RedundantPowerStatGet)(EBOX_HANDLE *, int *pStat);
    int (*DeviceListGet)(EBOX_HANDLE *, char *buf, int cbBuf);
    int (*ErrorProcessGet)(EBOX_HANDLE *, int *pErr);
    int (*HasDeviceList)(EBOX_HANDLE *);
    int (*MaxDiskGet)(EBOX_HANDLE *);
    int (*ModelNumberGet)(EBOX_HANDLE *);
    int (*Wait)(EBOX_HANDLE *);
    int (*Signal)(EBOX_HANDLE *);
    int (*PsuBuzzerMute)(EBOX_HANDLE *);
    int (*PowerBtnDisableSet)(EBOX_HANDLE *, int disable);
    int (*IsPowerBtnDisabled)(EBOX_HANDLE *);
    int (*IsSupportPowerBtnDisable)(EBOX_HANDLE *);
    int (*SwitchModeGet)(EBOX_HANDLE *);
    int (*DeepSleepLedCtl)(EBOX_HANDLE *, int on);
    int (*LedDiskLight)(EBOX_HANDLE *, int on);
} EBOX_OPS;

// One chip, or one whole unit (whose chain starts with the unit's first chip).
struct _tag_EBOX_HANDLE {
    char szGpioPath[4096];  // host path and "zuvo_pm_gpio"
    char szInfoPath[4096];  // host path and "zuvo_pm_info"
    unsigned host;          // SCSI host number
    int semid;              // semaphore of the host's GPIO access, negative until obtained
    EBOX_HANDLE *pChain;    // unit: its first chip; chip: the next chip of the unit
    EBOX_OPS ops;
};

// One SCSI host, and after the merge one expansion unit.
typedef struct _tag_EBOX_HOST_INFO {
    char szVendorId[32];
    char szDeviceId[32];
    char szHostPath[4096];  // "/sys/class/scsi_host/hostN/"
    unsigned host;
    unsigned unitNumber;    // 1-based, in the order of "/tmp/eunitseq"
    int deepSleep;
    ZUVLSZLIST *pDeviceList;  // the unit's disks as the kernel names them (/dev/sdX)
    EBOX_HANDLE handle;       // chip handle straight from enumeration, unit handle after the merge
    struct _tag_EBOX_HOST_INFO *pNext;
} EBOX_HOST_INFO;

// 1 when the platform supports expansion units (a positive answer is remembered), else 0.
int ZUVOEBoxIsSupported(void);
// 1 when szHostPath (ending in '/') has a non-empty "zuvo_device_list", else 0.
int ZUVOEBoxHostIsPortMultiplier(const char *szHostPath);
int ZUVOEBoxHostNumIsPortMultiplier(unsigned host);
// 1 when szKey of szInfoPath has a value (in buf), else 0.
int ZUVOEBoxInfoKeyGet(const char *szKey, const char *szInfoPath, char *buf, int cbBuf);
// Keys of a handle's "zuvo_pm_info"; 1 or 0.
int ZUVOEBoxDeviceIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxDeviceListGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxPortNoGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxSataHostGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxVendorIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxHostInfoDeviceEMIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxHostInfoDeviceUniqueGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf);
int ZUVOEBoxHasDeviceList(EBOX_HANDLE *pHandle);
int ZUVOEBoxHostInfoErrorProcessGet(EBOX_HANDLE *pHandle, int *pErr);
// Fills a chip handle for the host at szHostPath; 1, or 0 when the host carries no usable chip.
int ZUVOEBoxHandleGet(const char *szHostPath, EBOX_HANDLE *pHandle, unsigned host);
void ZUVOEBoxChipChainFree(EBOX_HANDLE *pFirst);
// The ordered list of expansion units into *ppList (NULL on entry): their number, 0 when none could be
// merged (the raw list is then left in *ppList), -1.
int ZUVOEBoxHostInfoEnum(EBOX_HOST_INFO **ppList);
void ZUVOEBoxHostInfoListFree(EBOX_HOST_INFO *pList);
int ZUVOEBoxHostInfoFill(const char *szHostDir, EBOX_HOST_INFO *pInfo);
int ZUVOEBoxHostInfoRefresh(EBOX_HOST_INFO *pInfo);
EBOX_HOST_INFO *ZUVOEBoxHostInfoMerge(EBOX_HOST_INFO *pRaw);
// The name of the unit that holds szDisk (/dev/sdX) in szName ("KB396-2") and the disk's 0-based index in
// the unit; -1 when no unit holds it or expansion units are not supported.
int ZUVOEBoxUnitNameGetByDisk(const char *szDisk, char *szName, int cbName);
// 0 for NULL; else 1 unless the record's IsPowerOn operation answers 0 (off): an error counts as powered.
int ZUVOEBoxHostIsPowerOn(EBOX_HOST_INFO *pInfo);

// Chip operations used by the handles.
int ZUVOEBox3xxxDeviceMatch(const char *szDeviceId);
int ZUVOEBox9705DeviceMatch(const char *szDeviceId);
int ZUVOEBox3xxxSemGet(EBOX_HANDLE *pHandle, int *pSemid);
const char *ZUVOEBox3xxxUniqueGet(EBOX_HANDLE *pHandle);
const char *ZUVOEBox9705UniqueGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxWait(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxSignal(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxMaxDiskGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxModelNumberGet(EBOX_HANDLE *pHandle);

// Unit handles.
int ZUVOEBoxUnitHandleGet(const char *szHostPath, EBOX_HANDLE *pHandle, unsigned host);
const char *ZUVOEBoxUnitUniqueGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitModelNumberGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitDiskPathGet(EBOX_HANDLE *pUnit, char *buf, int cbBuf);
int ZUVOEBoxUnitErrorProcessGet(EBOX_HANDLE *pUnit, int *pErr);
int ZUVOEBoxUnitDiskCountGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitWait(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitSignal(EBOX_HANDLE *pUnit);
// The first chip's IsPowerOn: 1 powered, 0 off, -1 when there is no chip or it cannot tell.
int ZUVOEBoxUnitIsPowerOn(EBOX_HANDLE *pUnit, const int *pPreread);

#ifdef __cplusplus
}
#endif

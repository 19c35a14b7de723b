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

// Register access under the host's lock (blLock 0: the caller holds it); 1 or 0.
int ZUVOEBoxGpioInfoGet(int reg, EBOX_HANDLE *pHandle, unsigned *pValue, int blLock);
int ZUVOEBoxGpioInfoSet(int ignored, EBOX_HANDLE *pHandle, int value, int blLock);

// Chip operations used by the handles: the GPIO protocol of both families and the host's lock.
int ZUVOEBoxGpioWrite(EBOX_HANDLE *pHandle, unsigned value);
int ZUVOEBox3xxxGpioValueAdjust(EBOX_HANDLE *pHandle, int value);
int ZUVOEBox9705GpioValueAdjust(EBOX_HANDLE *pHandle, int value);
int ZUVOEBox3xxxReadGpio(EBOX_HANDLE *pHandle, int reg, unsigned *pValue);
int ZUVOEBox9705ReadGpio(EBOX_HANDLE *pHandle, int reg, unsigned *pValue);
int ZUVOEBox3xxxWriteGpio(EBOX_HANDLE *pHandle, int value);
int ZUVOEBox9705WriteGpio(EBOX_HANDLE *pHandle, int value);
int ZUVOEBox3xxxDeviceMatch(const char *szDeviceId);
int ZUVOEBox9705DeviceMatch(const char *szDeviceId);
int ZUVOEBox3xxxSemGet(EBOX_HANDLE *pHandle, int *pSemid);
const char *ZUVOEBox3xxxUniqueGet(EBOX_HANDLE *pHandle);
const char *ZUVOEBox9705UniqueGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxWait(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxSignal(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxAllInputInfoGet(EBOX_HANDLE *pHandle, unsigned *pWord);

// The 3xxx family (the 3826 operations exist on the models whose chip has a power button lock).
int ZUVOEBox3xxxIsPowerOn(EBOX_HANDLE *pHandle, const int *pPreread);
int ZUVOEBox3xxxIsFanError(EBOX_HANDLE *pHandle, const int *pPreread);
int ZUVOEBox3xxxWhichFanErr(EBOX_HANDLE *pHandle, const int *pPrereadUnused);
int ZUVOEBox3xxxFanspeedGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxFanControl(EBOX_HANDLE *pHandle, unsigned level);
int ZUVOEBox3xxxLedDiskStatusAllControl(EBOX_HANDLE *pHandle, int state);
int ZUVOEBox3xxxLedDiskStatusControl(EBOX_HANDLE *pHandle, int state, unsigned bay);
int ZUVOEBox3xxxLedRaidReadyControl(EBOX_HANDLE *pHandle, int state);
int ZUVOEBox3xxxPowerControl(EBOX_HANDLE *pHandle, int on);
int ZUVOEBox3xxxPsuBuzzerMute(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxRedandantPowerStatGet(EBOX_HANDLE *pHandle, int *pStat);
int ZUVOEBox3xxxMaxDiskGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3xxxModelNumberGet(EBOX_HANDLE *pHandle);
int ZUVOEBox3826IsPowerbtnDisabled(EBOX_HANDLE *pHandle);
int ZUVOEBox3826PowerBtnDisableSet(EBOX_HANDLE *pHandle, int disable);
int ZUVOEBox3826SwitchModeGet(EBOX_HANDLE *pHandle);

// The 9705 family.
int ZUVOEBox9705IsPowerOn(EBOX_HANDLE *pHandle, const int *pPrereadUnused);
int ZUVOEBox9705WhichFanErr(EBOX_HANDLE *pHandle, const int *pPrereadUnused);
int ZUVOEBox9705FanspeedGet(EBOX_HANDLE *pHandle);
int ZUVOEBox9705FanControl(EBOX_HANDLE *pHandle, unsigned level);
int ZUVOEBox9705LedDiskStatusAllControl(EBOX_HANDLE *pHandle, int state);
int ZUVOEBox9705LedDiskStatusControl(EBOX_HANDLE *pHandle, int state, unsigned bay);
int ZUVOEBox9705LedRaidReadyControl(EBOX_HANDLE *pHandle, int state);
int ZUVOEBox9705PowerControl(EBOX_HANDLE *pHandle, int on);
int ZUVOEBox9705PsuBuzzerMute(EBOX_HANDLE *pHandle);
int ZUVOEBox9705RedandantPowerStatGet(EBOX_HANDLE *pHandle, int *pStat);
int ZUVOEBox9705IsPowerbtnDisabled(EBOX_HANDLE *pHandle);
int ZUVOEBox9705PowerBtnDisableSet(EBOX_HANDLE *pHandle, int disable);
int ZUVOEBox9705SwitchModeGet(EBOX_HANDLE *pHandle);
int ZUVOEBox9705DeepSleepLedCtl(EBOX_HANDLE *pHandle, int on);
int ZUVOEBox9705LedDiskLight(EBOX_HANDLE *pHandle, int on);

// Unit handles.
int ZUVOEBoxUnitHandleGet(const char *szHostPath, EBOX_HANDLE *pHandle, unsigned host);
const char *ZUVOEBoxUnitUniqueGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitModelNumberGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitDiskPathGet(EBOX_HANDLE *pUnit, char *buf, int cbBuf);
int ZUVOEBoxUnitErrorProcessGet(EBOX_HANDLE *pUnit, int *pErr);
int ZUVOEBoxUnitDiskCountGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitWait(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitSignal(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitGpioValueAdjust(EBOX_HANDLE *pUnit, int value);
int ZUVOEBoxUnitReadGpio(EBOX_HANDLE *pUnit, int reg, unsigned *pValue);
int ZUVOEBoxUnitWriteGpio(EBOX_HANDLE *pUnit, int value);
int ZUVOEBoxUnitWhichFanErr(EBOX_HANDLE *pUnit, const int *pPreread);
int ZUVOEBoxUnitFanspeedGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitPowerControl(EBOX_HANDLE *pUnit, int on);
int ZUVOEBoxUnitLedRaidReadyControl(EBOX_HANDLE *pUnit, int state);
int ZUVOEBoxUnitFanControl(EBOX_HANDLE *pUnit, unsigned level);
int ZUVOEBoxUnitRedundantPowerStatGet(EBOX_HANDLE *pUnit, int *pStat);
int ZUVOEBoxUnitPsuBuzzerMute(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitPowerBtnDisableSet(EBOX_HANDLE *pUnit, int disable);
int ZUVOEBoxUnitIsPowerBtnDisabled(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitIsSupportPowerBtnDisable(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitSwitchModeGet(EBOX_HANDLE *pUnit);
int ZUVOEBoxUnitDeepSleepLedCtl(EBOX_HANDLE *pUnit, int on);
int ZUVOEBoxUnitLedDiskLight(EBOX_HANDLE *pUnit, int on);
int ZUVOEBoxUnitLedDiskStatusAllControl(EBOX_HANDLE *pUnit, int state);
int ZUVOEBoxUnitLedDiskStatusControl(EBOX_HANDLE *pUnit, int state, unsigned bay);
// The first chip's IsPowerOn: 1 powered, 0 off, -1 when there is no chip or it cannot tell.
int ZUVOEBoxUnitIsPowerOn(EBOX_HANDLE *pUnit, const int *pPreread);

#ifdef __cplusplus
}
#endif

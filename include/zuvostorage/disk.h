// Disks: where a disk or partition name sits in the appliance (port kind, unit, slot, partition), the system
// and data devices, partition names and paths, sizes, single sectors, model and temperature.
// Sizes are 512-byte sectors unless a function says otherwise.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Kind bits of a disk's port: the volume kinds plus the cache port.
enum {
    ZUVO_DISK_KIND_INTERNAL = 1,
    ZUVO_DISK_KIND_EUNIT = 2,
    ZUVO_DISK_KIND_USB = 4,
    ZUVO_DISK_KIND_SATA = 8,
    ZUVO_DISK_KIND_CACHE = 32,
};

typedef struct {
    int index;      // position of the disk letter ("sda" 1); on an expansion unit one more than the unit index
    int kind;       // ZUVO_DISK_KIND_*
    int slot;       // 0, except for expansion-unit disks: position of the first letter after "sd"
    int partition;  // partition number, 0 for a whole disk
} DISK_TOPOLOGY;

typedef struct {
    DISK_TOPOLOGY topology;
    char szDevPath[128];     // "/dev/" and the whole-disk name
    char szModel[128];
    unsigned long long size;  // bytes, in whole 512-byte sectors
    int temperature;          // degrees Celsius, -1 when it cannot be read
} DISK_INFO;

// What ZUVODiskUSBGetInfo reports of a USB disk.
typedef struct {
    unsigned long long sizeMiB;
} DISK_USB_INFO;

// 0 with pTopology filled from a disk or partition path (sda, sda3, /dev/sdb1); -1.
int ZUVODiskPathParse(const char *szPath, DISK_TOPOLOGY *pTopology);
// 0 with the kind bit of a port type (DISK_PORT_TYPE of zuvostorage/port.h) in *pKind; -1 for a type without
// a kind (*pKind unchanged).
int ZUVODiskPortTypeToKind(int portType, int *pKind);
// The device of the system partition ("/dev/md0" with RAID support, else "/dev/sda1"); 0 or -1.
int ZUVODiskSysDevicePathGet(char *szDevPath, int cbDevPath);
// The first data device ("/dev/md2" with RAID support, else "/dev/sda3"); 0 or -1.
int ZUVODiskFirstDataDevicePathGet(char *szDevPath, int cbDevPath);
// The partition number of szName (0 for none) with the name without it in szDisk; -1.
int ZUVODiskPartitionNumGet(const char *szName, char *szDisk, int cbDisk);
// szPath cut before its first digit (/dev/sda3 gives /dev/sda); 0 or -1.
int ZUVODiskPartitionNumRemove(const char *szPath, char *szBuf, int cbBuf);
// "%s%d" of the disk name (without "/dev/") and the number (sda, 3 give sda3); 0 or -1.
int ZUVODiskDevicePartitionNameGet(const char *szDisk, int partNum, char *szPartitionPath, int cbPartitionPath);
// "/dev/" and that name; 0 or -1.
int ZUVODiskDevicePartitionPathGet(const char *szDisk, int partNum, char *szPartitionPath, int cbPartitionPath);
// The size of a device in 512-byte sectors: 1 with the count, 0 when the device is gone (ENXIO), -1.
int ZUVODiskSizeGet(const char *szDevPath, unsigned long long *pSectors);
// The size of "/dev/" and szDisk in MiB; 0, or -1 with 0x6C00 or 0x0D00.
int ZUVODiskUSBGetInfo(const char *szDisk, DISK_USB_INFO *pInfo);
// 1 when the device opens and answers its size, 0 when not, -1 with 0x0D00 for NULL.
int ZUVODiskIsExist(const char *szDevPath);
// Reads sector ulSector (512 bytes) of a device given by name or path into pBuf; 0 or -1.
int ZUVOReadOneSectorFromDev(const char *szDev, unsigned long long ulSector, void *pBuf);
// 1 with a new record in *ppInfo, 0 when the device does not exist (no record), -1.
int ZUVODiskInfoGet(const char *szDiskPath, DISK_INFO **ppInfo);
void ZUVODiskInfoFree(DISK_INFO *pInfo);
// The model text of "/sys/block/%s/device/model"; 0 or -1.
int ZUVODiskLnxDiskGetModel(const char *szDevPath, char *szModel, int cbModel);
// Degrees Celsius; 0 when the value read is above 200; -1 when it cannot be read.
int ZUVODiskTemperatureGet(const char *szDevPath);
// 1 when "/sys/block/%s/device/state" begins with "running", else 0.
int ZUVODiskIsRunning(const char *szDevPath);
// The SMART command family of the model: 1 SAT, 2 SAS, 0 chosen by the driver. Always 0 on this system.
int ZUVODiskSmartTypeGet(void);
// 1 when the disk hangs on the SoC's own SATA driver, 0 when not, -1.
int ZUVODiskIsMVSocDriver(const char *szDevPath);

// Disk bookkeeping kept outside the disks: swap membership ("swap_disks" of "/etc/zuvoinfo.conf", copied to
// "/tmp/swap_disks"), whole-disk copies ("/tmp/zuvodd.<disk>.<pid>" progress files), the numbers external
// disks are shown under (number maps by GUID), and where a disk sits in its container.

// Swap membership actions.
enum {
    ZUVO_DISK_SWAP_ADD = 0,
    ZUVO_DISK_SWAP_REMOVE = 1,
};
// Adds (0) or removes (1) an internal disk's index in "swap_disks" under the zuvoinfo lock; 0 when the value
// was rewritten, -1 otherwise (also for a disk that is not internal).
int ZUVODiskAssignToSwap(const char *szDiskPath, int action);
// 1 when the internal disk is listed in "swap_disks", 0 when not or not internal, 2 when there is no value at
// all, -1 on failure.
int ZUVODiskIsAssignedToSwap(const char *szDiskPath);
// MiB copied and MiB in all of the running whole-disk copy of the disk (nothing stored when none runs); 0, or
// -1 for NULL arguments or a progress line that does not parse.
int ZUVODiskDDProgressGet(const char *szDiskPath, unsigned long long *pullCopied, unsigned long long *pullTotal);
// Stops (SIGKILL) the running whole-disk copy of the disk: 0 when none runs or it was killed, -1.
int ZUVODiskDDStatusGet(const char *szDiskPath);
// The progress file of the disk's running copy (into szFile when not NULL) and the copy's pid (when pPid is not
// NULL); files of copies that ended are deleted. 0, or -1 when no copy of the disk runs.
int DiskDDProgressFileFind(const char *szDiskPath, char *szFile, int cbFile, int *pPid);
// The number an external disk (by name, port type 2 eSATA or 4 USB) is shown under; 0, or -1 with *pNumber -1.
int ZUVODiskDevGetPostfixNumber(const char *szDisk, int *pNumber, int portType);
// The same by the disk's GUID.
int ZUVODiskGuidGetPostfixNumber(const char *szGuid, int *pNumber, int portType);
// The container index and the shift (position) of a disk: for an expansion-unit disk the unit and the disk's
// 1-based place in the unit's device list, else the topology's slot and index. 0 or -1.
int ZUVODiskGetCnrIdxShift(const DISK_TOPOLOGY *pTopology, const char *szDisk, int *pCnrIdx, int *pShift);

#ifdef __cplusplus
}
#endif

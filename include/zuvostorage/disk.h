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

#ifdef __cplusplus
}
#endif

// External disk ports: which port a disk hangs on, by the port bitmaps of the model, the disks of one kind
// of port, the disks behind expansion-unit port multipliers, and the platform's BIOS device.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    DISK_PORT_TYPE_ERROR = 0,     // no name, no "usbportcfg", or not "sd" plus a letter
    DISK_PORT_TYPE_INTERNAL = 1,  // internal bay ("internalportcfg")
    DISK_PORT_TYPE_ESATA = 2,     // eSATA port ("esataportcfg")
    DISK_PORT_TYPE_EUNIT = 3,     // behind an expansion unit's port multiplier on an eSATA port
    DISK_PORT_TYPE_USB = 4,       // USB port ("usbportcfg")
    DISK_PORT_TYPE_ZUVOBOOT = 5,  // the boot device, names beginning "zuvoboot"
    DISK_PORT_TYPE_ISD = 6,       // names beginning "isd"
    DISK_PORT_TYPE_CACHE = 7,     // SSD-cache slot ("cacheportcfg")
    DISK_PORT_TYPE_NONE = 8,      // none of the ports
} DISK_PORT_TYPE;

// The port kind of a disk or partition given by name (sdc, sdc3) or device path (/dev/sdc3).
DISK_PORT_TYPE ZUVOExternalDiskPortCheck(const char *szDisk);
// Appends the names of all disks of that kind to *ppList (which must exist) and sorts it; 0 or -1.
int ZUVOExternalDiskPortEnum(DISK_PORT_TYPE type, ZUVLSZLIST **ppList);
// The same names as one text, each followed by a blank; 0 or -1.
int ZUVOExternalDiskPortEnumSimple(DISK_PORT_TYPE type, char *buf, int cbBuf);
// The names of the disks behind expansion-unit port multipliers, each followed by a blank (with blOpenCheck
// only those that open read-write); 0 when at least one name was written, else -1 (0xBE00: buf too small).
int ZUVOExternalDiskPortEnumEunit(int blOpenCheck, char *buf, int cbBuf);
// Opens "/dev/zuvobios" read-write: the descriptor, which the caller closes, or -1 (errno from open).
int ZUVOBiosDevOpen(void);

#ifdef __cplusplus
}
#endif

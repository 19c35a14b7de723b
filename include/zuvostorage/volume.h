// Volume paths: the mount path of a volume tells its number and kind, and any path on a volume tells the
// volume's root. Pure string functions; nothing here looks at the disk.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of volume; they are bits, so callers combine them into masks.
enum {
    ZUVO_VOLUME_INTERNAL = 1,  // "/volume%d"
    ZUVO_VOLUME_EUNIT = 2,     // "/volumeX%d", on an expansion unit
    ZUVO_VOLUME_USB = 4,       // "/volumeUSB%d/usbshare%d-%d"
    ZUVO_VOLUME_SATA = 8,      // "/volumeSATA%d/satashare%d-%d"
};

typedef struct {
    int number;  // N of the mount path
    int kind;    // ZUVO_VOLUME_*
} VOLUME_ID;

typedef struct {
    char szRootPath[128];  // the root of the volume, at most 127 characters
    int kind;              // ZUVO_VOLUME_*
} VOLUME_PATH_INFO;

// 1 with pVolId filled when szPath is a volume mount path of a known form; 0 for any other path (logged at
// LOG_DEBUG); -1 with 0x0D00 for a NULL argument.
int ZUVOVolumePathParse(const char *szPath, VOLUME_ID *pVolId);
// 0 with pInfo filled with the root of the volume that holds szPath; -1 when the path lies on no volume (the
// error record is left alone) or, with 0x0D00, for a NULL argument.
int ZUVOVolumeRootPathParse(const char *szPath, VOLUME_PATH_INFO *pInfo);

#ifdef __cplusplus
}
#endif

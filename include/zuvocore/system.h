// Facts about the running system: the boot medium, the memory figures and the boot-image files that an update
// keeps for a later system migration. None of these functions sets the error record.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Memory figures of "/proc/meminfo", in kB.
typedef struct _tag_ZUVO_SYSTEM_MEM_INFO {
    unsigned long ulTotal;
    unsigned long ulFree;
    unsigned long ulBuffers;
    unsigned long ulCached;
} ZUVO_SYSTEM_MEM_INFO;

// Each name of the patch-file table fills one field of this size.
#define ZUVO_SYSTEM_PATCH_FILE_NAME_SIZE 64
#define ZUVO_SYSTEM_PATCH_FILE_COUNT 4

// 1 when the system booted from its USB boot disk, else 0.
int ZUVOManUtilIsUsbBoot(void);
// 0 and the figures (a figure whose line is not where it is looked for keeps the caller's value); -1.
int ZUVOSystemMemInfoGet(ZUVO_SYSTEM_MEM_INFO *pInfo);
// Copies min(cbBuf, 256) bytes of the patch-file table ("zImage", "rd.bin", "updater", "VERSION", 64 bytes
// each) into buf and sets *pCount to 4. 0; -1 when an argument is NULL or cbBuf is 0.
int ZUVOSystemPatchFileGet(char *buf, int cbBuf, int *pCount);

#ifdef __cplusplus
}
#endif

// LVM storage pools: a pool is a volume group "/dev/vg<N>" of md arrays as physical volumes, holding logical
// volumes such as "volume_<N>" and "iscsi_<N>" (device-mapper name "vg<N>-<LV>"). The records the space code
// fills and passes around, the volume groups, logical and physical volumes as the LVM tools report them, and
// the changes to them. Sizes are bytes unless a function says otherwise.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// One logical volume; allocated zero-filled by ZUVOLVMLVInfoAlloc, chains freed with ZUVOLVMLVInfoFree.
typedef struct _tag_LVM_LV_INFO {
    char szName[128];       // "volume_1"
    char szPath[257];       // VG path, '/', LV name
    char szUUID[256];
    char szMapperDev[269];  // "/dev/mapper/" VG name "-" LV name
    char szRefPath[1024];   // the volume or LUN path the LV belongs to
    int kind;
    unsigned long long size;
    struct _tag_LVM_LV_INFO *pNext;
} LVM_LV_INFO;

// One volume group of the space map; allocated by ZUVOLVMVGInfoAlloc, released with ZUVOLVMVGInfoRelease.
typedef struct {
    int refCount;  // 0 for a new record; 0 and 1 both mean one holder
    char szVGName[64];
    char szVGPath[128];
    char szUUID[256];
    int designedPVCount;
    unsigned long long totalSize;
    unsigned long long freeSize;
    unsigned long long peSize;
    int blNormal;          // 1 when the map's status is "normal"
    ZUVLSZLIST *pPVList;   // PV paths
    LVM_LV_INFO *pLVList;
} LVM_VG_INFO;

// One volume group as the LVM tools report it; allocated by ZUVOLVMVGSBAlloc, freed with ZUVOLVMVGSBFree.
typedef struct {
    char szName[64];
    char szPath[128];  // "/dev/" and the name
    char szUUID[256];
    unsigned long long size;
    unsigned long long freeSize;
    unsigned long long extentSize;
    ZUVLSZLIST *pPVList;  // PV names
    LVM_LV_INFO *pLVList;
} LVM_VG_SB;

typedef struct _tag_LVM_VG_SB_LIST {
    LVM_VG_SB *pVG;
    struct _tag_LVM_VG_SB_LIST *pNext;
} LVM_VG_SB_LIST;

// What ZUVOLVMVGSBListSearch looks for: a VG uuid, or a PV path in a VG's PV list (either may be NULL).
typedef struct {
    const char *szUUID;
    const char *szPVPath;
} LVM_VG_SB_CRITERIA;

// One physical volume from pvs.
typedef struct {
    char szPVName[128];  // "/dev/md2"
    char szVGPath[128];  // "/dev/" and the VG name; empty when the VG name does not begin with "vg"
    char szVGUUID[256];
    int pvCount;         // PVs of the VG
} LVM_PV_SB;

typedef struct _tag_LVM_PV_SB_LIST {
    LVM_PV_SB *pPV;
    struct _tag_LVM_PV_SB_LIST *pNext;
} LVM_PV_SB_LIST;

// A VG or LV path taken apart by ZUVOLVMPathParse.
typedef struct {
    int vgNum;
    char szVGPath[128];  // "/dev/vg%d"
    char szVGName[64];   // "vg%d"
    char szLVName[257];  // empty for a VG path
} LVM_VG_PATH;

// Records.
LVM_LV_INFO *ZUVOLVMLVInfoAlloc(void);
// Appends pInfo at the end of the chain *ppHead, which then ends there; 0, or -1 for NULL arguments.
int ZUVOLVMLVInfoPush(LVM_LV_INFO **ppHead, LVM_LV_INFO *pInfo);
// A copy of every record in order; NULL when a copy cannot be allocated (the copies made are freed).
LVM_LV_INFO *ZUVOLVMLVInfoDup(const LVM_LV_INFO *pChain);
void ZUVOLVMLVInfoFree(LVM_LV_INFO *pChain);
LVM_VG_INFO *ZUVOLVMVGInfoAlloc(void);
// With a count below 2 frees the record with its lists and returns NULL; else decrements the count and
// returns the record. NULL accepted.
LVM_VG_INFO *ZUVOLVMVGInfoRelease(LVM_VG_INFO *pInfo);
LVM_VG_SB *ZUVOLVMVGSBAlloc(void);
void ZUVOLVMVGSBFree(LVM_VG_SB *pVG);
void ZUVOLVMVGSBListFree(LVM_VG_SB_LIST *pList);
// Prepends a node for pPV; 0 or -1.
int ZUVOLVMPVSBListPush(LVM_PV_SB_LIST **ppHead, LVM_PV_SB *pPV);
void ZUVOLVMPVSBListFree(LVM_PV_SB_LIST *pList);

// Reads.
// 1 when the model supports RAID (pools exist only there), else 0.
int ZUVOLVMSupportRAIDCheck(void);
// The VGs with their PVs and LVs: their number (the chain stored when positive), 0 without RAID support,
// -1 on failure.
int ZUVOLVMVGSBEnum(LVM_VG_SB_LIST **ppList);
int ZUVOLVMVGSBEnumLV(const char *szVGPath, LVM_LV_INFO **ppChain);
int ZUVOLVMVGSBEnumPV(const char *szVGPath, ZUVLSZLIST **ppList);
// 1 with the first VG of the criteria in *ppFound, 0 with NULL stored, -1 for NULL criteria or output.
int ZUVOLVMVGSBListSearch(LVM_VG_SB_LIST *pList, const LVM_VG_SB_CRITERIA *pCriteria, LVM_VG_SB **ppFound);
// The PVs: their number (chain stored), or -1.
int ZUVOLVMPVSBEnum(LVM_PV_SB_LIST **ppList);
int ZUVOLVMPVParseLine(const char *szLine, LVM_PV_SB *pPV);
int ZUVOLVMLVUUIDGet(const char *szLVPath, char *szBuf, int cbBuf);
// "/dev/" VG "/" LV of the first LV on the PV device; 0, or -1 (also for a PV without LV).
int ZUVOLVMGetLVPath(const char *szDevice, char *szBuf, int cbBuf);
int ZUVOLVMPathParse(const char *szPath, LVM_VG_PATH *pPath);

// Changes: 0 on success, -1 on failure.
int ZUVOLVMVGActivate(const char *szVGPath);    // NULL: all
int ZUVOLVMVGDeactivate(const char *szVGPath);  // NULL: all
int ZUVOLVMPVCreate(const char *szDevice);
int ZUVOLVMPVRemove(const char *szDevice);
int ZUVOLVMPVScan(void);
int ZUVOLVMVGExpand(const char *szVGPath, const char *szDevice);
int ZUVOLVMVGRemove(const char *szVGPath);
// Size in MiB; 0 for all free space of the VG.
int ZUVOLVMLVExpand(const char *szVGPath, const char *szLVName, unsigned long long ullSizeMiB);
int ZUVOLVMLVRemove(const char *szVGPath, const char *szLVName);
// Removes the VG, the listed PVs (NULL: none) and the VG's device nodes; 0 (-1 only for a NULL path).
int ZUVOLVMRemove(const char *szVGPath, ZUVLSZLIST *pPVList);
// Removes the VG's device-mapper nodes and its "/dev" folder; 0 or -1.
int ZUVOLVMRemoveDev(const char *szVGPath);
// Removes the LVM stack on one PV device; 0 (also when the device carries none) or -1.
int ZUVOLVMRmLVPath(const char *szDevice);
// Removes every VG and PV on the appliance's disks; 0 or -1.
int ZUVOLVMSpaceRemoveAll(void);

#ifdef __cplusplus
}
#endif

// Virtual-space layers: up to three devices stacked on a space's own device, bottom-up HA, SNAPSHOT_ORG and
// FCACHE; the device at the top is the one mounted. The table of layer kinds, the layer status file
// "/tmp/vspace_layer.status" (one line per space with layers, keyed by the space's UUID) and its lock.
#pragma once

#include <stdio.h>

#include "zuvocore/szhash.h"
#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// Layer kinds; bits, so a space's layers form a mask.
enum {
    ZUVO_VSPACE_FCACHE = 1,
    ZUVO_VSPACE_SNAPSHOT_ORG = 2,
    ZUVO_VSPACE_HA = 4,
};

// Error codes of the layer operations.
enum {
    ZUVO_VSPACE_ERR_NOT_ALLOWED = 0x0300,  // a layer's CanDo refused the action
    ZUVO_VSPACE_ERR_NO_IMPL = 0xBC00,      // no row of the table has the type
};

// The result of a layer operation that the layer kind does not support.
#define ZUVO_VSPACE_NOT_SUPPORTED (-99)

// Argument records of the layer operations.
typedef struct {  // Create and Load
    char *szUnderDev;
    SPACE_INFO *pSpace;
    void *pConfEntry;  // may be NULL
} VSPACE_LOAD_ARGS;
typedef struct {
    char *szDev;
    SPACE_INFO *pSpace;
    char *szUnderDev;
} VSPACE_DELETE_ARGS;
typedef struct {  // Unload and Stat
    char *szDev;
    SPACE_INFO *pSpace;
} VSPACE_UNLOAD_ARGS;
typedef struct {
    SPACE_INFO *pSpace;
    char *szUnderDev;
} VSPACE_RESIZE_ARGS;
typedef struct {
    int flags;  // 1 new reference path, 2 new RAID UUID
    SPACE_INFO *pSpace;
    char *szUUID;
    char *szNewRAIDUUID;
    char *szNewRefPath;
} VSPACE_CHANGE_ARGS;
typedef struct {
    int spaceType;     // ZUVO_SPACE_TYPE_*
    void *pConfEntry;  // what ConfSearch found, or NULL
    int action;        // 0 create, 1 delete, 2 load, 3 unload, further actions above
    int blRequest;
} VSPACE_CANDO_ARGS;
typedef struct {
    SPACE_INFO *pSpace;
    void *pConfig;  // what ConfigGet returned
} VSPACE_CONFSEARCH_ARGS;

// One row of the layer table. Operations return 0 or more for success, below 0 for failure, -99 for "not
// supported"; an empty slot is NULL and callers test it where they may meet one.
typedef struct {
    int type;
    const char *szName;  // the key of the layer in a layer set
    int (*Create)(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);  // szNewDev: 128 bytes
    int (*Delete)(VSPACE_DELETE_ARGS *pArgs);
    int (*Load)(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
    int (*Unload)(VSPACE_UNLOAD_ARGS *pArgs);
    int (*Change)(VSPACE_CHANGE_ARGS *pArgs);
    int (*Resize)(VSPACE_RESIZE_ARGS *pArgs);
    int (*Stat)(VSPACE_UNLOAD_ARGS *pArgs, int *pExists);
    int (*Init)(void);
    int (*CanDo)(VSPACE_CANDO_ARGS *pArgs);  // non-zero: allowed
    int (*IsSupported)(void);
    int (*ConfSearch)(VSPACE_CONFSEARCH_ARGS *pArgs, void **ppEntry);
    void *(*ConfigGet)(int type);
    void *(*ConfigFree)(void *pConfig);
    int (*Reserved)(void);
} VSPACE_LAYER_IMPL;

// One parsed pair of a layer string.
typedef struct _tag_VSPACE_LAYER_ENTRY {
    int type;  // the row's type; -1 for "SPACE", "REFERENCE" and unknown names
    char *szName;
    char *szValue;
    struct _tag_VSPACE_LAYER_ENTRY *pNext;
} VSPACE_LAYER_ENTRY;

// Look-up key of ZUVOVirtualSpaceLayerGet.
typedef struct {
    const char *szUUID;
    const char *szSpacePath;
} VSPACE_LAYER_KEY;

// The table, bottom to top, ended by a row of type 0.
extern const VSPACE_LAYER_IMPL gVSpaceLayerImpl[];

// Table accessors.
const VSPACE_LAYER_IMPL *ZUVOVirtualSpaceImplGet(int type);
const char *ZUVOVirtualSpaceImplNameGet(int type);

// Devices of a layer set ("SPACE", "REFERENCE", "UUID" and the layer names to devices).
int ZUVOVirtualSpaceLayerDevGet(const ZUVLSZHASH *pSet, int type, char *szBuf, int cbBuf);
// The device of the highest present layer; 0 with the buffer untouched when no layer is present.
int ZUVOVirtualSpaceTopDevGet(const ZUVLSZHASH *pSet, char *szBuf, int cbBuf);
// Fills the top and snapshot-origin devices of pSpace from the set; 0 or -1.
int ZUVOVirtualSpaceDevFill(const ZUVLSZHASH *pSet, SPACE_INFO *pSpace);
// Frees a UUID and a layer set (either may be NULL).
void ZUVOVirtualSpaceListFree(char *szUUID, ZUVLSZHASH *pSet);

// Table accessors: a type is looked up by equality with a row's type.
void *ZUVOVirtualSpaceImplConfigGet(int type);  // NULL for an unknown type
// The entry ConfSearch of the type wrote, NULL when it wrote none or the type is unknown.
void *ZUVOVirtualSpaceImplConfSearch(int type, VSPACE_CONFSEARCH_ARGS *pArgs);
void ZUVOVirtualSpaceImplConfigFree(int type, void *pConfig);  // nothing for a NULL configuration
// 1 when every row whose type is in mask has a Resize slot, else 0.
int ZUVOVirtualSpaceImplCanResize(int mask);

// The device under the layer of type (the nearest present layer below, else "SPACE"). 0; -1 (logged).
int ZUVOVirtualSpaceUnderDevGet(int type, const ZUVLSZHASH *pSet, char *szBuf, int cbBuf);

// Operations on the stack of one space. They change the layer set in memory only; buffers are device paths
// of 128 bytes. 0; -1 (logged).
// Unloads the present layers above type, top first; mode 1 reports the device under type, mode 2 its own.
int ZUVOVirtualSpaceLayersUnload(const char *szUUID, SPACE_INFO *pSpace, int type, ZUVLSZHASH *pSet, int mode,
                                 char *szBuf, int cbBuf);
// Loads the present layers above type, bottom first, starting on szDev; reports the top device.
int ZUVOVirtualSpaceLayersLoad(int type, const char *szDev, const char *szUUID, SPACE_INFO *pSpace,
                               ZUVLSZHASH *pSet, char *szBuf, int cbBuf);
// Create of type on szUnder; records the layer. 0xBC00 for an unknown type.
int ZUVOVirtualSpaceImplCreate(int type, char *szUnder, SPACE_INFO *pSpace, void *pEntry, ZUVLSZHASH **ppSet,
                               char *szBuf, int cbBuf);
// Delete of the layer szDev; forgets it and reports the device under it (szDev itself on failure).
int ZUVOVirtualSpaceImplDelete(int type, char *szDev, SPACE_INFO *pSpace, ZUVLSZHASH **ppSet, char *szBuf,
                               int cbBuf);
// Unload of the layer szDev; forgets it and reports the device under it.
int ZUVOVirtualSpaceImplUnload(int type, char *szDev, SPACE_INFO *pSpace, ZUVLSZHASH **ppSet, char *szBuf,
                               int cbBuf);
// CanDo of the row for an unload, then Unload; forgets the layer. 0x0300 when refused.
int ZUVOVirtualSpaceUnloadChecked(const VSPACE_LAYER_IMPL *pRow, char *szDev, SPACE_INFO *pSpace,
                                  ZUVLSZHASH *pSet);
// Unloads every present layer, top first; reports the device left at the bottom and the bits unloaded.
int ZUVOVirtualSpaceLayersUnloadAll(SPACE_INFO *pSpace, ZUVLSZHASH **ppSet, char *szBuf, int cbBuf, int *pBits);
// Loads the row's layer on szUnder, or creates it when loading is not allowed and creating is.
int ZUVOVirtualSpaceLayerLoadOrCreate(const VSPACE_LAYER_IMPL *pRow, char *szUnder, SPACE_INFO *pSpace,
                                      void *pConfig, ZUVLSZHASH **ppSet, char *szBuf, int cbBuf);
// Load of type on szUnder; records the layer. 0x8100 for a failed load, 0xBC00 for an unknown type.
int ZUVOVirtualSpaceLayerLoadOne(int type, SPACE_INFO *pSpace, char *szUnder, void *pEntry, ZUVLSZHASH **ppSet,
                                 char *szBuf, int cbBuf);
// Resize of each layer of mask, bottom first; reports the device of the highest one resized.
int ZUVOVirtualSpaceLayersResize(SPACE_INFO *pSpace, int mask, ZUVLSZHASH *pSet, char *szBuf, int cbBuf);
// Change of each layer among bits that has one; failures are logged only. Always 0.
int ZUVOVirtualSpaceImplChange(SPACE_INFO *pSpace, int flags, char *szNewRefPath, char *szUUID,
                               char *szNewRAIDUUID, int bits);
// One step of the stage machine over the rows of a walk: 1 skips the current row, 0 takes it.
int ZUVOVirtualSpaceStageStep(int stage, int current, int target, int *pStarted, int *pPassed);

// The lock "/tmp/vspace_layer.lock": op 1 shared (LOCK_SH), 2 exclusive (LOCK_EX).
int ZUVOVirtualSpaceLayerLock(int op, FILE **ppLock);
void ZUVOVirtualSpaceLayerUnlock(FILE **ppLock);
// The status file opened with szMode under the exclusive lock; NULL.
FILE *ZUVOVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode);
void ZUVOVirtualSpaceLayerClose(FILE *fp, FILE **ppLock);
// Copies the status file to "/etc/space/vspace_layer.conf"; -1 when the copy could not be run, else 0.
int ZUVOVirtualSpaceLayerArchive(void);
// Parses a layer string into *ppSet and/or a new list; 0 (also after a bad pair), -1 with 0x0D00.
int ZUVOVirtualSpaceLayerEntryParse(const char *szEntry, ZUVLSZHASH **ppSet, VSPACE_LAYER_ENTRY **ppList);
void ZUVOVirtualSpaceLayerEntryListFree(VSPACE_LAYER_ENTRY *pList);
// The line of a space by UUID or by space path; 0, -1 (0x2000: no file or no line).
int ZUVOVirtualSpaceLayerGet(const char *szFile, const VSPACE_LAYER_KEY *pKey, ZUVLSZHASH **ppSet,
                             VSPACE_LAYER_ENTRY **ppList);
// The space path of the line that has szDev as one of its values; 0 or -1.
int ZUVOVirtualSpaceLayerSpacePathGet(const char *szDev, char *szBuf, int cbBuf);
// Fills the snapshot-origin and top devices of the space from its line; 0 or -1.
int ZUVOVirtualSpaceInfoCheck(SPACE_INFO *pSpace);

// Look-up key of ZUVOVirtualSpaceLayerPathGet: the space's reference, else its space path.
typedef struct {
    const char *szReference;
    const char *szSpacePath;
} VSPACE_LAYER_PATH_KEY;

// One entry per row of the layer table, in table order, then {0, NULL}.
typedef struct {
    int type;
    void *pConfig;  // what the row's ConfigGet gave
} VSPACE_CONF;

// The layer string of a set: "SPACE", the present layers in table order, then "REFERENCE" (a new string the
// caller frees); NULL for a NULL or empty set, when memory is short, or when a value could not be read back
// (it holds ',', '"' or a line break).
char *ZUVOVirtualSpaceLayerEntryToStr(const ZUVLSZHASH *pSet);
// The device of layer type for the space of the key, from the status file; 0; -1 (0x2000: the space has no
// such layer; 0x0600: no line for the space).
int ZUVOVirtualSpaceLayerPathGet(int type, const VSPACE_LAYER_PATH_KEY *pKey, char *szBuf, int cbBuf);
// Writes the space's line (removed when no layer of the set has a device), then archives; 0 or -1.
int ZUVOVirtualSpaceLayerSet(const char *szUUID, const ZUVLSZHASH *pSet);
// Removes the space's line (NULL: the whole file), then archives when blArchive is set; 0 or -1.
int ZUVOVirtualSpaceLayerDelete(const char *szUUID, int blArchive);
// Empties *ppSet and puts the space's "REFERENCE" and "SPACE" into it; 0 or -1 with 0x0D00.
int ZUVOVirtualSpaceLayerInit(const SPACE_INFO *pSpace, ZUVLSZHASH **ppSet);
// The space's UUID (allocated) and layer set (its line, or the initial set); either address may be NULL.
int ZUVOVirtualSpaceCommonInputGet(const SPACE_INFO *pSpace, char **pszUUID, ZUVLSZHASH **ppSet);
// The OR of the types of the space's layers that have a device; 0 or -1.
int ZUVOVirtualSpaceLayerNumGet(const SPACE_INFO *pSpace, int *pBits);
// Every row's configuration; a count of 0 or more, -1. Freed with ZUVOVirtualSpaceConfListFree.
int ZUVOVirtualSpaceConfEnum(VSPACE_CONF **ppConf);
void ZUVOVirtualSpaceConfListFree(VSPACE_CONF *pConf);

// Writes the set under szUUID to the status file, fills the space's device fields and copies the top device
// into the buffer; 0, -1 (0x0D00, 0x8100).
int ZUVOVirtualSpaceFill(const char *szUUID, ZUVLSZHASH *pSet, SPACE_INFO *pSpace, char *szBuf, int cbBuf);

// Actions on a space with layers, for ZUVOVirtualSpaceCanDo and the CanDo slot.
enum {
    ZUVO_VSPACE_ACT_CREATE = 0,
    ZUVO_VSPACE_ACT_DELETE = 1,
    ZUVO_VSPACE_ACT_LOAD = 2,
    ZUVO_VSPACE_ACT_UNLOAD = 3,
    ZUVO_VSPACE_ACT_RESIZE = 11,
    ZUVO_VSPACE_ACT_CHANGE = 12,
};

// Error codes of the drivers.
enum {
    ZUVO_VSPACE_ERR_PRESENT = 0xC000,      // the action needs the layer absent and it is there
    ZUVO_VSPACE_ERR_UNSUPPORTED = 0xD100,  // the appliance does not support the layer kind
};

// What a caller's callback of ZUVOVirtualSpaceChangeAll is given.
typedef struct {
    int step;   // 8 and 10 before the change, 11 and 9 after it
    int extra;  // always 0 here
    int word;   // 0
} VSPACE_CALLBACK_STEP;
typedef int (*VSPACE_CALLBACK)(VSPACE_CALLBACK_STEP *pStep);

// A change of a space's reference path (flag 1) and/or RAID UUID (flag 2).
typedef struct {
    int flags;
    SPACE_INFO *pSpace;
    char *szNewRefPath;
    char *szNewRAIDUUID;
    VSPACE_CALLBACK callback;  // may be NULL
} VSPACE_CHANGE_REQUEST;

// 1 when the action is allowed on the space given its layers (the hold flag, when asked for, tells whether
// its layers are involved), 0 when not (error record set), -1 for a NULL space. mask: one type, 7 or 0.
int ZUVOVirtualSpaceCanDo(SPACE_INFO *pSpace, int action, int mask, int *pHold);
// Creates the layer of type on a space, the layers above taken down and brought back on it; the top device
// goes into the buffer. 0 or -1.
int ZUVOVirtualSpaceCreate(SPACE_INFO *pSpace, int type, void *pEntry, char *szBuf, int cbBuf);
// Deletes the layer of type, the layers above brought back on the device under it. 0 or -1.
int ZUVOVirtualSpaceDelete(SPACE_INFO *pSpace, int type, char *szBuf, int cbBuf);
// Deletes every layer of a space, top first, and forgets its line; the space path goes into the buffer.
int ZUVOVirtualSpaceDeleteAll(SPACE_INFO *pSpace, char *szBuf, int cbBuf);
// Tells every layer of the space that its reference path or RAID UUID changed and rewrites its line.
int ZUVOVirtualSpaceChangeAll(VSPACE_CHANGE_REQUEST *pRequest);
// Calls callback with the step record; what it returned, 0 for a NULL callback.
int ZUVOVirtualSpaceCallback(VSPACE_CALLBACK callback, int step, int extra);

// The operations of the SNAPSHOT_ORG row.
int SnapshotOrigin_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int SnapshotOrigin_Load(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int SnapshotOrigin_Delete(VSPACE_DELETE_ARGS *pArgs);
int SnapshotOrigin_Unload(VSPACE_UNLOAD_ARGS *pArgs);
int SnapshotOrigin_Resize(VSPACE_RESIZE_ARGS *pArgs);
int SnapshotOrigin_Init(int kind);
int SnapshotOrigin_CanDo(VSPACE_CANDO_ARGS *pArgs);
int SnapshotOrigin_IsSupported(void);

#ifdef __cplusplus
}
#endif

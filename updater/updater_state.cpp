/*
 * Defines the run's shared state, zeroed at start except the volume.
 */
#include "updater/updater_state.h"

char gszVolume[32] = "/volume1";
char gszPatchDir[256];
int gIsGroupUpdate;
int gIsNetInstall;
// Fits seven records plus the null-part end.
UPDT_PATCH_INFO gPatchInfo[UPDT_MAX_PATCH_INFO];
int gPatchInfoCount;
char gszDevMtdPartition[32];
UPDT_MTD_DEVICE_MAP gMtdDeviceMap[UPDT_MAX_MTD_DEVICES];
uint32_t gEraseBlockSize;

// The operations of the HA and FCACHE rows of the layer table: HA builds a replicated device through the
// HA library gateway, FCACHE a flash cache kept on an SSD-cache space through the flash-cache library.
#pragma once

#include <cstdint>

#include "zuvostorage/vspace.h"

extern "C" {

int HA_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int HA_Load(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int HA_Delete(VSPACE_DELETE_ARGS *pArgs);
int HA_UnLoad(VSPACE_UNLOAD_ARGS *pArgs);
int HA_Resize(VSPACE_RESIZE_ARGS *pArgs);
int HA_CanDo(VSPACE_CANDO_ARGS *pArgs);
int HA_IsSupported(void);

int FlashCache_IsSupported(void);
int FlashCache_CanDo(VSPACE_CANDO_ARGS *pArgs);
void *FlashCache_ConfigGet(int type);
void *FlashCache_ConfigFree(void *pConfig);
int FlashCache_ConfSearch(VSPACE_CONFSEARCH_ARGS *pArgs, void **ppEntry);
int FlashCache_Stat(VSPACE_UNLOAD_ARGS *pArgs, int *pExists);
int FlashCache_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int FlashCache_Load(VSPACE_LOAD_ARGS *pArgs, char *szNewDev);
int FlashCache_Unload(VSPACE_UNLOAD_ARGS *pArgs);
int FlashCache_Delete(VSPACE_DELETE_ARGS *pArgs);
int FlashCache_Change(VSPACE_CHANGE_ARGS *pArgs);
// The size in KiB a cache of szCacheDev in front of szCachedDev may have; 0 when none.
uint64_t FlashCache_CacheSizeGet(const char *szCacheDev, const char *szCachedDev);
}

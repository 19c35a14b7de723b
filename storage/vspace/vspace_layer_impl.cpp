// The table of virtual-layer kinds, bottom to top: HA, SNAPSHOT_ORG, FCACHE, ended by a row of type 0. The
// slots that the table itself defines are filled here; the HA and FCACHE operations live in files of their
// own. Operations not built yet hold refusals (not supported, nothing allowed, -99) so that every walk
// already runs and fails cleanly. The slots the table leaves empty stay NULL; callers test them where they
// may meet one.
#include <atomic>

#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

namespace {

constexpr int kNotSupported = -99;

int StatUnknown(VSPACE_UNLOAD_ARGS *, int *)
{
    return -1;
}

int StatPresent(VSPACE_UNLOAD_ARGS *, int *pExists)
{
    if (pExists != nullptr) {
        *pExists = 1;
    }
    return 0;
}

int InitNothing(void)
{
    return 0;
}

int ConfSearchNothing(VSPACE_CONFSEARCH_ARGS *, void **)
{
    return 0;
}

void *ConfigNone(int)
{
    return nullptr;
}

void *ConfigKeep(void *pConfig)
{
    return pConfig;
}

int ReservedOne(void)
{
    return 1;
}

// Refusals in the slots of the layer operations that are not built yet.
int PendingBuild(VSPACE_LOAD_ARGS *, char *)
{
    return kNotSupported;
}
int PendingDelete(VSPACE_DELETE_ARGS *)
{
    return kNotSupported;
}
int PendingUnload(VSPACE_UNLOAD_ARGS *)
{
    return kNotSupported;
}
int PendingResize(VSPACE_RESIZE_ARGS *)
{
    return kNotSupported;
}
int PendingInit(void)
{
    return kNotSupported;
}
int PendingCanDo(VSPACE_CANDO_ARGS *)
{
    return 0;
}
int PendingIsSupported(void)
{
    return 0;
}

}  // namespace

extern "C" const VSPACE_LAYER_IMPL gVSpaceLayerImpl[] = {
    {ZUVO_VSPACE_HA, "HA", HA_Create, HA_Delete, HA_Load, HA_UnLoad, nullptr, HA_Resize, StatUnknown, InitNothing,
     HA_CanDo, HA_IsSupported, ConfSearchNothing, ConfigNone, ConfigKeep, nullptr},
    {ZUVO_VSPACE_SNAPSHOT_ORG, "SNAPSHOT_ORG", PendingBuild, PendingDelete, PendingBuild, PendingUnload, nullptr,
     PendingResize, StatPresent, PendingInit, PendingCanDo, PendingIsSupported, ConfSearchNothing, ConfigNone,
     ConfigKeep, nullptr},
    {ZUVO_VSPACE_FCACHE, "FCACHE", FlashCache_Create, FlashCache_Delete, FlashCache_Load, FlashCache_Unload,
     FlashCache_Change, nullptr, FlashCache_Stat, InitNothing, FlashCache_CanDo, FlashCache_IsSupported,
     FlashCache_ConfSearch, FlashCache_ConfigGet, FlashCache_ConfigFree, ReservedOne},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
};

namespace zuvo::storage::detail {

namespace {
std::atomic<const VSPACE_LAYER_IMPL *> gRows{nullptr};
}

const VSPACE_LAYER_IMPL *LayerTable()
{
    const VSPACE_LAYER_IMPL *p = gRows.load();
    return p != nullptr ? p : gVSpaceLayerImpl;
}

void LayerTableReplace(const VSPACE_LAYER_IMPL *pRows)
{
    gRows.store(pRows);
}

}  // namespace zuvo::storage::detail

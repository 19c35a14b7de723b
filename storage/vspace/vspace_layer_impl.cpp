// The table of virtual-layer kinds, bottom to top: HA, SNAPSHOT_ORG, FCACHE, ended by a row of type 0. The
// slots that the table itself defines are filled here; the HA, SNAPSHOT_ORG and FCACHE operations live in
// files of their own (the snapshot origin's in snapshot_origin_slot_*.cpp). The slots the table leaves empty
// stay NULL; callers test them where they may meet one.
#include <atomic>

#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

namespace {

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

// The Init slot takes no kind: the snapshot origin's init is run as at start-up, which clears the target
// nodes once.
int SnapshotOriginInitSlot(void)
{
    return SnapshotOrigin_Init(1);
}

}  // namespace

extern "C" const VSPACE_LAYER_IMPL gVSpaceLayerImpl[] = {
    {ZUVO_VSPACE_HA, "HA", HA_Create, HA_Delete, HA_Load, HA_UnLoad, nullptr, HA_Resize, StatUnknown, InitNothing,
     HA_CanDo, HA_IsSupported, ConfSearchNothing, ConfigNone, ConfigKeep, nullptr},
    {ZUVO_VSPACE_SNAPSHOT_ORG, "SNAPSHOT_ORG", SnapshotOrigin_Create, SnapshotOrigin_Delete, SnapshotOrigin_Load,
     SnapshotOrigin_Unload, nullptr, SnapshotOrigin_Resize, StatPresent, SnapshotOriginInitSlot,
     SnapshotOrigin_CanDo, SnapshotOrigin_IsSupported, ConfSearchNothing, ConfigNone, ConfigKeep, nullptr},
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

// The table of virtual-layer kinds, bottom to top: HA, SNAPSHOT_ORG, FCACHE, ended by a row of type 0. The
// slots that the table itself defines are filled here; the layers' own operations stay empty until their
// implementations exist, and callers test a slot before they call it where they may meet an empty one.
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

}  // namespace

extern "C" const VSPACE_LAYER_IMPL gVSpaceLayerImpl[] = {
    {ZUVO_VSPACE_HA, "HA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, StatUnknown, InitNothing,
     nullptr, nullptr, ConfSearchNothing, ConfigNone, ConfigKeep, nullptr},
    {ZUVO_VSPACE_SNAPSHOT_ORG, "SNAPSHOT_ORG", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, StatPresent,
     nullptr, nullptr, nullptr, ConfSearchNothing, ConfigNone, ConfigKeep, nullptr},
    {ZUVO_VSPACE_FCACHE, "FCACHE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, InitNothing,
     nullptr, nullptr, nullptr, nullptr, nullptr, ReservedOne},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
};

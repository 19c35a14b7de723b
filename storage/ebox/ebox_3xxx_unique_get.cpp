// The name of the unit model of a 3xxx chip ("Quintara-" and the model), or "Unknown".
#include <cstring>

#include "storage/ebox/ebox_internal_models.h"
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" const char *ZUVOEBox3xxxUniqueGet(EBOX_HANDLE *pHandle)
{
    if (pHandle == nullptr) {
        return "Unknown";
    }
    char unique[32] = {0};
    if (ZUVOEBoxHostInfoDeviceUniqueGet(pHandle, unique, sizeof(unique)) != 1) {
        return "Unknown";
    }
    for (const auto &model : zuvo::storage::detail::kEBox3xxxModels) {
        if (std::strcmp(unique, model.unique) == 0) {
            return model.name;
        }
    }
    return "Unknown";
}

// The name of the unit model of a 9705 chip ("Quintara-" and the model), or "Unknown".
#include <cstring>

#include "storage/ebox/ebox_internal_models.h"
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" const char *ZUVOEBox9705UniqueGet(EBOX_HANDLE *pHandle)
{
    if (pHandle == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return "Unknown";
    }
    char unique[32] = {0};
    if (ZUVOEBoxHostInfoDeviceUniqueGet(pHandle, unique, sizeof(unique)) != 1) {
        ZUVLC_ERR_SET(0x2A00);
        return "Unknown";
    }
    for (const auto &model : zuvo::storage::detail::kEBox9705Models) {
        if (std::strcmp(unique, model.unique) == 0) {
            return model.name;
        }
    }
    return "Unknown";
}

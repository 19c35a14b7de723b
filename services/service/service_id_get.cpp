// The id of the supported service whose share carries the name (letter case ignored). Returns the id, or 0
// for a NULL or empty name (0x0D00), a name of no service share, or a service the model does not support.
#include <strings.h>

#include "core/internal.h"
#include "zuvoservices/service.h"

namespace {

struct ServiceName {
    const char *name;
    int id;
};
// Only services that keep their data in an ordinary share have a share name.
constexpr ServiceName kNames[] = {
    {"web", ZUVO_SERVICE_WEB},     {"photo", ZUVO_SERVICE_PHOTO}, {"NetBackup", ZUVO_SERVICE_NETBACKUP},
    {"video", ZUVO_SERVICE_VIDEO}, {"music", ZUVO_SERVICE_MUSIC}, {"surveillance", ZUVO_SERVICE_SURVEILLANCE},
    {"homes", ZUVO_SERVICE_HOMES},
};

} // namespace

int ZUVOServiceIdGet(const char *szServiceName)
{
    if (szServiceName == nullptr || szServiceName[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    int id = -1;
    for (const ServiceName &entry : kNames) {
        if (strcasecmp(entry.name, szServiceName) == 0) {
            id = entry.id;
            break;
        }
    }
    return ZUVOServiceSupportKeysGet(id) > 0 ? id : 0;
}

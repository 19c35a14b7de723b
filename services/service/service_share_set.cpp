// Puts a service's data in place: on the volume its link names, else on a volume chosen for it. Returns 0; -1.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/service.h"

int ZUVOServiceShareSet(int id)
{
    ZUVO_SERVICE_INFO info = {};
    if (ZUVOServiceSettingGet(id, &info) < 0) {
        return -1;
    }
    char volume[sizeof(info.volume)] = {};
    if (info.linked == 1) {
        std::memcpy(volume, info.volume, sizeof(volume));
    } else if (ZUVOServiceNewVolumeDecideEx(&info, volume, sizeof(volume)) < 1) {
        return -1;
    }
    if (ZUVOServiceSet(id, volume) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to set service share %s: volume = %s", __FILE_NAME__, __LINE__,
                            info.name, volume);
        return -1;
    }
    return 0;
}

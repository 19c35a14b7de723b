// Reads the setting of one service: its table row, the folder name of its data, whether it is supported, and
// where its link points. Returns 1 when the link is valid (it and its target folder exist), 0 when not; -1
// (0x0D00 for an id outside 1..11 or a NULL record, or the link's error).
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/service/service_internal.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/volume.h"

using namespace zuvo::services::service;

int ZUVOServiceSettingGet(int id, ZUVO_SERVICE_INFO *pInfo)
{
    const ZUVO_SERVICE_INFO *row = ServiceRow(id);
    if (row == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ApplyUsbVolumeRule();
    *pInfo = *row;
    if (pInfo->shareType == ZUVO_SERVICE_TYPE_SHARE) {
        // The share database's spelling of the name, which a share of another letter case has.
        ZUVOSHARE *pShare = nullptr;
        const char *name = ZUVOShareGet(pInfo->name, &pShare) == 0 ? pShare->szName : pInfo->name;
        std::snprintf(pInfo->folder, sizeof(pInfo->folder), "%s", name);
        ZUVOShareFree(pShare);
    } else {
        std::snprintf(pInfo->folder, sizeof(pInfo->folder), "%s", OwnFolder(*pInfo).c_str());
    }
    if (ZUVOServiceSupportKeysGet(id) > 0) {
        pInfo->supported = 1;
    }
    int linked = ZUVOServiceVolumeGetByLink(pInfo->linkPath, pInfo->linkTarget, sizeof(pInfo->linkTarget),
                                            pInfo->volume, sizeof(pInfo->volume));
    if (linked < 0) {
        return -1;
    }
    pInfo->linked = linked == 1 ? 1 : 0;
    if (pInfo->volume[0] != '\0') {
        ZUVLCErrSet(0);
        VOLUME_ID vol = {};
        if (ZUVOVolumePathParse(pInfo->volume, &vol) != 1) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to check volume type: path=[%s], zuvoerr=0x%04X", __FILE_NAME__,
                                __LINE__, pInfo->volume, ZUVLCErrGet());
        } else if (vol.kind == ZUVO_VOLUME_USB || vol.kind == ZUVO_VOLUME_SATA) {
            pInfo->onExternal = 1;
        }
    }
    return linked;
}

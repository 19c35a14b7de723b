#include <cstring>

#include "shares/ea/ea_internal.h"

// Converts the old side files of one stream of szPath: "ZuvoEAStream", "ZuvoResource", or another name
// beginning "ZUVO" kept in the per-file folder under a name with ':'.
// Returns 0 converted, 1 the new side file exists, 2 nothing to convert; -1 (0x0D00 for other names).
extern "C" int ZUVOEAUpgrade(const char *szPath, const char *szStream)
{
    if (szPath == nullptr || szStream == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (std::strcmp(szStream, ZUVO_EA_STREAM_NAME) == 0) {
        return EAUpgradeEAStream(szPath);
    }
    if (std::strcmp(szStream, ZUVO_EA_RESOURCE_NAME) == 0) {
        return EAUpgradeResource(szPath);
    }
    if (std::strncmp(szStream, "ZUVO", 4) == 0) {
        return EAUpgradeColonName(szPath, szStream);
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
    return -1;
}

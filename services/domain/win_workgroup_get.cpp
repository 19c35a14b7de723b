// Reads the first "workgroup" value of smb.conf into the zero-filled buffer, cut to its size; empty when
// the key is absent. Returns 0; -1 when the file cannot be read (logged) or for a missing buffer (0x0D00).
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinWorkgroupGet(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    CopyCut("", szBuf, cbBuf);
    const int need = ZUVLCFileGetKeyValue(kSmbConf, "workgroup", nullptr, 0, 0);
    if (need < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get workgroup information.", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (need == 0) {
        return 0;
    }
    std::string value(static_cast<size_t>(need), '\0');
    if (ZUVLCFileGetKeyValue(kSmbConf, "workgroup", value.data(), need, 0) != need) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get workgroup information.", __FILE_NAME__, __LINE__);
        return -1;
    }
    value.resize(static_cast<size_t>(need) - 1);
    CopyCut(value, szBuf, cbBuf);
    return 0;
}

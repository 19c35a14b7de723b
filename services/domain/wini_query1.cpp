// Reads the membership from smb.conf [global]: the realm (security "ads") or the workgroup into the buffer,
// whether the server is a domain member, and optionally whether the file service is enabled. Returns 0; -1
// (0x0D00, 0x0200, the section unreadable, "security" or the key the mode uses absent).
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

namespace {
struct HashFree {
    void operator()(ZUVLSZHASH *p) const { ZUVLCSzHashFree(p); }
};
} // namespace

int WINIQuery1(char *szBuf, int cbBuf, int *pfDomain, int *pfSamba)
{
    if (szBuf == nullptr || cbBuf <= 0 || pfDomain == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<ZUVLSZHASH, HashFree> hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVLSZHASH *raw = hash.release();
    const int n = ZUVLCFileGetSection(kSmbConf, "global", &raw);
    hash.reset(raw);
    if (n < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileGetSection failed [%X]!!", "wins_query1", __LINE__, ZUVLCErrGet());
        return -1;
    }
    const char *security = ZUVLCSzHashGetValue(hash.get(), "security");
    if (security == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d key [security] not found or error!!", "wins_query1", __LINE__);
        return -1;
    }
    const bool ads = std::strcmp(security, "ads") == 0;
    const char *key = ads ? "realm" : "workgroup";
    const char *value = ZUVLCSzHashGetValue(hash.get(), key);
    if (value == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d key [%s] not found or error!!", "wins_query1", __LINE__, key);
        return -1;
    }
    CopyCut(value, szBuf, cbBuf);
    *pfDomain = ads || std::strcmp(security, "domain") == 0 ? 1 : 0;
    if (pfSamba != nullptr) {
        *pfSamba = WINIIsSambaEnabled();
    }
    return 0;
}

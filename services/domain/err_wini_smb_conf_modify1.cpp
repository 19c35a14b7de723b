// Rewrites the membership keys of smb.conf [global] for a join or a leave; every other key of the section
// stays. For a join (iMode not 0) fAds chooses the ADS or the NT4 form; a leave (iMode 0) turns a member
// back into a stand-alone server. Runs under the exclusive smb lock. Returns 0 (also when the file has no
// [global] section to rewrite); -1 (0x0D00, the lock, the membership or the section unreadable, no ADS
// workgroup known, the rewrite failed).
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

namespace {

constexpr char kFunc[] = "ErrWINISmbConfModify1";

bool Set(UniqueSzHash &hash, const char *key, const char *value)
{
    ZUVLSZHASH *raw = hash.release();
    const int r = ZUVLCSzHashSetValue(&raw, key, value);
    hash.reset(raw);
    return r >= 0;
}

void Remove(UniqueSzHash &hash, const char *key)
{
    ZUVLCSzHashRemoveKey(hash.get(), key);
}

int Rewrite(const ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning)
{
    char name[256];
    int fDomain = 0;
    if (WINIQuery1(name, sizeof name, &fDomain, nullptr) != 0) {
        return -1;
    }
    UniqueSzHash hash;
    if (ReadSection(kSmbConf, "global", &hash) < 0) {
        Log(LOG_ERR, "(%d) ZUVLCFileGetSection failed [%X]!!", __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (ZUVOWinTrimMarkElements(hash.get()) < 0) {
        return -1;
    }
    bool ok = true;
    if (pInfo->iMode != 0 && fAds != 0) {
        ok = Set(hash, "realm", pInfo->szFQDN) && Set(hash, "security", "ads");
        Remove(hash, "client NTLMv2 auth");
    } else if (pInfo->iMode != 0) {
        ok = Set(hash, "realm", "*") && Set(hash, "security", "domain") && Set(hash, "client NTLMv2 auth", "no");
    } else if (fDomain != 0) {
        if (ZUVOWinIsADSSecurity() == 1) {
            ok = Set(hash, "realm", "*");
        }
        ok = ok && Set(hash, "security", "user");
        Remove(hash, "client NTLMv2 auth");
    }
    if (fSigning == 1) {
        ok = ok && Set(hash, "client ldap sasl wrapping", "sign");
    } else {
        Remove(hash, "client ldap sasl wrapping");
    }
    std::string workgroup = pInfo->szNetBIOS;
    if (workgroup.empty() && fAds != 0) {
        char read[64];
        if (WINIReadADSWorkgroup(read, sizeof read) != 0) {
            return -1;
        }
        workgroup = read;
    } else if (workgroup.empty()) {
        if (pInfo->szDomain == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        workgroup = pInfo->szDomain;
    }
    Log(LOG_ERR, "%s(%d) set hash workgroup to %s", kFunc, __LINE__, workgroup.c_str());
    ok = ok && Set(hash, "workgroup", workgroup.c_str());
    if (pInfo->szDCServer[0] != '\0') {
        ok = ok && Set(hash, "password server", pInfo->szDCServer);
    } else {
        Remove(hash, "password server");
    }
    if (!ok) {
        return -1;
    }
    const int r = ZUVLCFileSetSection(kSmbConf, "global", nullptr, hash.get(), "\t%s=%s\n");
    if (r < 0) {
        Log(LOG_ERR, "(%d) ZUVLCFileSetSection failed [%X]!!", __LINE__, ZUVLCErrGet());
        return -1;
    }
    if (r == 0) {
        Log(LOG_ERR, "(%d) ZUVLCFileSetSection error [no glbal section]!!", __LINE__);
    }
    return 0;
}

} // namespace

int ErrWINISmbConfModify1(const ZUVO_WIN_JOIN_INFO *pInfo, int fAds, int fSigning)
{
    if (pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVLCFileLock(kSmbLock | ZUVLC_LOCK_EXCLUSIVE, 10) != 0) {
        Log(LOG_ERR, "%s(%d) lock file failed\n", kFunc, __LINE__);
        return -1;
    }
    const int r = Rewrite(pInfo, fAds, fSigning);
    ZUVLCFileUnlock(kSmbLock);
    return r;
}

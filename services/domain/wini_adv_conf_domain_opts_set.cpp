// Puts the domain advanced options of the record into the hash of smbinfo.conf [global]; "register nic"
// keeps only the interfaces that still exist (the record itself is not changed). Returns 0; -1 (0x0D00,
// 0x2A00 a key could not be stored, the interface check or the list calls failed).
#include <string>

#include "core/internal.h"
#include "services/domain/adv_conf_internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/str.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

namespace {

// The comma list reduced to existing interfaces; false when a list call or the check failed.
bool ExistingNics(const char *szNics, std::string *pOut)
{
    pOut->clear();
    if (szNics[0] == '\0') {
        return true;
    }
    UniqueSzList list(ZUVLCSzListAlloc(1024));
    if (!list) {
        return false;
    }
    ZUVLSZLIST *raw = list.release();
    const int n = ZUVLCStrSep(szNics, ",", &raw);
    list.reset(raw);
    if (n < 0 || ZUVOWinCheckNic(list.get()) < 0) {
        return false;
    }
    int cb = 64;
    char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(cb)));
    if (buf == nullptr) {
        return false;
    }
    buf[0] = '\0';
    const int need = ZUVLCSzListJoin(list.get(), ",", &buf, &cb);
    zuvo::core::UniqueMalloc<char> holder(buf);
    if (need < 0) {
        return false;
    }
    pOut->assign(need > 0 ? buf : "");
    return true;
}

} // namespace

int WINIAdvConfDomainOptsSet(const ZUVO_WIN_ADV_CONF *pConf, ZUVLSZHASH **ppHash)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ppHash == nullptr || *ppHash == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string nics;
    if (!ExistingNics(pConf->szRegisterNic, &nics)) {
        return -1;
    }
    const bool ok = StoreFlag(ppHash, "enable nt4 enum", pConf->blEnableNt4Enum) &&
                    StoreFlag(ppHash, "server signing", pConf->blServerSigning) &&
                    StoreFlag(ppHash, "advanced_domain_option", pConf->blAdvancedDomainOption) &&
                    StoreOption(ppHash, "register nic", nics.c_str()) &&
                    StoreNumber(ppHash, "winbind expand groups", pConf->iWinbindExpandGroups);
    return ok ? 0 : -1;
}

// Reads the advanced samba options of smbinfo.conf [global] into the caller's record. A missing file or an
// empty section leaves the record zeroed (so "winbind expand groups" reads 0 there, not its default 1).
// Returns 0; -1 (0x0D00 a NULL record, 0x0200).
#include <cstdlib>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

namespace {

// A missing key and a value that does not start with a number both give 0, so the caller cannot
// tell them from a stored 0. Parsing stops at the first non-digit: "3 auth:5" gives 3.
int Number(const ZUVLSZHASH *hash, const char *key)
{
    const char *value = ZUVLCSzHashGetValue(hash, key);
    return value != nullptr ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

// A missing key is copied as an empty text, the same result as a key set to nothing.
void Text(const ZUVLSZHASH *hash, const char *key, char *szBuf, int cbBuf)
{
    const char *value = ZUVLCSzHashGetValue(hash, key);
    CopyCut(value != nullptr ? value : "", szBuf, cbBuf);
}

} // namespace

int ZUVOWinGetAdvConf(ZUVO_WIN_ADV_CONF *pConf)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pConf = ZUVO_WIN_ADV_CONF{};
    // The record is already cleared here, so a failed read also loses the caller's former values.
    UniqueSzHash hash;
    const int n = ReadSection(kSmbInfoConf, "global", &hash);
    // The hash, not the count, decides failure: a count of zero or below with a hash present still
    // returns 0.
    if (!hash) {
        return -1;
    }
    if (n <= 0) {
        return 0;
    }
    const ZUVLSZHASH *h = hash.get();
    pConf->blFollowSymlinks = WINIAdvConfIsYes(h, "follow symlinks", "yes");
    pConf->blWideLinks = WINIAdvConfIsYes(h, "wide links", "yes");
    pConf->blMsdfsRoot = WINIAdvConfIsYes(h, "msdfs root", "yes");
    pConf->iLogLevel = Number(h, "log level");
    pConf->blEnableVetoFiles = WINIAdvConfIsYes(h, "enable veto files", "yes");
    Text(h, "veto files", pConf->szVetoFiles, sizeof pConf->szVetoFiles);
    pConf->blServerSigning = WINIAdvConfIsYes(h, "server signing", "yes");
    // The word looked for here is "dirsort", not "yes".
    pConf->blDirSort = WINIAdvConfIsYes(h, "vfs objects", "dirsort");
    pConf->blEnableNt4Enum = WINIAdvConfIsYes(h, "enable nt4 enum", "yes");
    pConf->blResetOnZeroVc = WINIAdvConfIsYes(h, "reset on zero vc", "yes");
    pConf->blAdvancedDomainOption = WINIAdvConfIsYes(h, "advanced_domain_option", "yes");
    const int expand = Number(h, "winbind expand groups");
    // Only 1 to 99 is kept: 99 stays 99, while 100, a negative number or the 0 of a missing key
    // becomes 1.
    pConf->iWinbindExpandGroups = expand >= 1 && expand <= 99 ? expand : 1;
    Text(h, "register nic", pConf->szRegisterNic, sizeof pConf->szRegisterNic);
    return 0;
}

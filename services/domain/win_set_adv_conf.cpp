// Writes the share options (1), the domain options (2) or both (3) of the record into smbinfo.conf
// [global], keeping its other keys, through a temporary file renamed over the live one. Returns 0; -1
// (0x0D00 a NULL record or another choice; the file unreadable; the options not
// stored; the temporary file not written or not renamed).
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinSetAdvConf(const ZUVO_WIN_ADV_CONF *pConf, int which)
{
    if (pConf == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (which != ZUVO_WIN_ADV_SHARE_OPTS && which != ZUVO_WIN_ADV_DOMAIN_OPTS && which != ZUVO_WIN_ADV_ALL_OPTS) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ZUVO_WIN_ADV_CONF copy = *pConf;
    UniqueSzHash hash;
    if (ReadSection(kSmbInfoConf, "global", &hash) < 0) {
        return -1;
    }
    // Commented settings come back as keys; the new file carries no comment lines, so they go.
    if (ZUVOWinTrimMarkElements(hash.get()) < 0) {
        return -1;
    }
    ZUVLSZHASH *raw = hash.release();
    int r = 0;
    if (which & ZUVO_WIN_ADV_DOMAIN_OPTS) {
        r = WINIAdvConfDomainOptsSet(&copy, &raw);
    }
    if (r == 0 && (which & ZUVO_WIN_ADV_SHARE_OPTS)) {
        r = WINIAdvConfShareOptsSet(&copy, &raw);
    }
    hash.reset(raw);
    if (r != 0) {
        return -1;
    }
    const std::string tmp = std::string(kSmbInfoConf) + ".tmp";
    ::unlink(tmp.c_str());
    if (ZUVLCFileAddSection(tmp.c_str(), "global", hash.get(), "    %s=%s\n") != 1) {
        ::unlink(tmp.c_str());
        return -1;
    }
    if (std::rename(tmp.c_str(), kSmbInfoConf) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_RENAME);
        ::unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

// Writes the share options (1), the domain options (2) or both (3) of the record into smbinfo.conf
// [global], keeping its other keys, through the core's safe rewrite (a temporary file of its own beside the
// live one, renamed over it). Returns 0; -1 (0x0D00 a NULL record, another choice or a line break in a
// value; the file unreadable; the options not stored; the temporary file not written or not renamed).
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"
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
    UniqueSzList keys(ZUVLCSzListAlloc(1024));
    if (!keys) {
        return -1;
    }
    raw = hash.release();
    ZUVLSZLIST *rawKeys = keys.release();
    const int nKeys = ZUVLCSzHashEnumKey(raw, &rawKeys);
    keys.reset(rawKeys);
    hash.reset(raw);
    for (int i = 0; nKeys > 0 && i < keys->nItem; ++i) {
        const char *key = ZUVLCSzListGet(keys.get(), i);
        const char *value = ZUVLCSzHashGetValue(hash.get(), key);
        if (std::strpbrk(key, "\r\n") != nullptr || (value != nullptr && std::strpbrk(value, "\r\n") != nullptr)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
    }
    // A fixed temporary name could be planted or shared by two writers; the rewrite makes its own.
    struct stat old;
    zuvo::core::SafeRewrite rewrite;
    if (rewrite.Begin(kSmbInfoConf, ::stat(kSmbInfoConf, &old) == 0 ? &old : nullptr) != 0 ||
        rewrite.Write("\n") != 0 || ZUVLCSzHash2File(rewrite.Stream(), "global", hash.get(), "    %s=%s\n") != 0) {
        return -1;
    }
    return rewrite.Commit() == 0 ? 0 : -1;
}

// Reads one section of a configuration file into a hash that the caller's holder owns.
#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvocore/file.h"

namespace zuvo::services::domain {

int ReadSection(const char *szFile, const char *szSection, UniqueSzHash *pHash)
{
    pHash->reset(ZUVLCSzHashAlloc(1024));
    if (!*pHash) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVLSZHASH *raw = pHash->release();
    const int n = ZUVLCFileGetSection(szFile, szSection, &raw);
    pHash->reset(raw);
    return n;
}

} // namespace zuvo::services::domain

// Appends the usable domains (the joined one and the trusted ones, one per line of domain_list) to the
// caller's list, building domain_list first when it is missing. Returns 0; -1 (0x0D00, 0xD900 no trusted
// domains, the build failed, 0x0900 not opened, a push failed, a read error).
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;

int ZUVOWinGetAllTrustDomain(ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (TrustDomainSupported() != 1) {
        return -1;
    }
    struct stat st;
    if (WINITrustDomainBuildSupport() == 1 && ::stat(kDomainList, &st) != 0 && ZUVOWinTrustDomainInfoRefresh() != 0) {
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kDomainList, "re"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    char *line = nullptr;
    size_t cb = 0;
    ssize_t n;
    int result = 0;
    while ((n = ::getline(&line, &cb, fp.get())) > 0) {
        if (line[0] == '\n') {
            continue;
        }
        // Lines end with their line end; a last line without one keeps its last character.
        if (line[n - 1] == '\n') {
            line[n - 1] = '\0';
        }
        if (ZUVLCSzListPush(ppList, line) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCSzListPush failed!! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            result = -1;
            break;
        }
    }
    std::free(line);
    if (result == 0 && std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        result = -1;
    }
    return result;
}

// Adds the users that the FTP server confines to their home folders ("/usr/zuvo/etc/ftpchroot.conf", one
// name a line) to the caller's list. Domain users (DOMAIN\name) count only while user homes are on, since a
// domain user has a home only then. Returns the number of items of the list afterwards, 0 when the file does
// not exist, -1 on failure.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/ftp/ftp_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/ftp.h"

using namespace zuvo::core;
using namespace zuvo::services::ftp;
using zuvo::platform::Log;

namespace {

struct ListFree {
    void operator()(ZUVLSZLIST *p) const { ZUVLCSzListFree(p); }
};

} // namespace

int ZUVOFtpChrootUserEnum(ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<ZUVLSZLIST, ListFree> domain(ZUVLCSzListAlloc(1024));
    if (!domain) {
        Log(LOG_ERR, "%s (%d) Failed to malloc for list.", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *domainList = domain.get();
    ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_SORT_CASELESS);
    ZUVLCSzListSort(domainList, ZUVLC_SZLIST_SORT_CASELESS);
    auto unsort = [&] {
        ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_UNSORTED);
        ZUVLCSzListSort(domainList, ZUVLC_SZLIST_UNSORTED);
    };

    char home[64];
    const bool homesOn = ReadKey(kInfoConf, "enableduserhome", home, sizeof home) > 0 && ::strcasecmp(home, "yes") == 0;

    UniqueFile fp(std::fopen(kChrootConf, "r"));
    if (!fp) {
        unsort();
        if (errno == ENOENT) {
            return 0;
        }
        Log(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", __FILE_NAME__, __LINE__, std::strerror(errno));
        return -1;
    }
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n;
    int result = 0;
    while ((n = ::getline(&line, &cap, fp.get())) >= 0) {
        if (n > 0 && line[n - 1] == '\n') {
            line[--n] = '\0';
        }
        if (n == 0 || line[0] == '#') {
            continue;
        }
        const bool isDomainUser = std::strchr(line, '\\') != nullptr;
        if (isDomainUser && !homesOn) {
            continue;
        }
        int pushed = isDomainUser ? ZUVLCSzListPush(&domainList, line) : ZUVLCSzListPush(ppList, line);
        if (pushed < 0) {
            Log(LOG_ERR, "%s(%d) ZUVLCSzListPush failed!! err=[%d]", __FILE_NAME__, __LINE__, ZUVLCErrGet());
            result = -1;
            break;
        }
    }
    std::free(line);
    domain.release();
    domain.reset(domainList);
    unsort();
    if (result != 0) {
        return -1;
    }
    if (homesOn && ZUVLCSzListOr(ppList, domainList, 0) == nullptr) {
        return -1;
    }
    return (*ppList)->nItem;
}

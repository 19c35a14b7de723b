// Reads the domain's NetBIOS workgroup back from the workgroup file ("Workgroup: <name>"): the text after
// the first space of its first line, less the line end, cut to the buffer. Returns 0; -1 (NULL buffer, the
// file not opened or empty (0x8000 where logged so), no space, an empty name).
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "services/domain/domain_internal.h"
#include "zuvoservices/domain.h"

using namespace zuvo::services::domain;
using zuvo::platform::Log;

int WINIReadADSWorkgroup(char *szBuf, int cbBuf)
{
    if (szBuf == nullptr || cbBuf <= 0) {
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(kWorkgroupFile, "re"));
    if (!fp) {
        Log(LOG_ERR, "can't open workgroup file (2)\n");
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return -1;
    }
    char line[1024];
    if (std::fgets(line, sizeof line, fp.get()) == nullptr) {
        Log(LOG_ERR, "%s(%d) can't get workgroup information\n", "WINIReadADSWorkgroup", __LINE__);
        return -1;
    }
    const char *space = std::strchr(line, ' ');
    if (space == nullptr) {
        Log(LOG_ERR, "%s(%d) get workgroup fail\n", "WINIReadADSWorkgroup", __LINE__);
        return -1;
    }
    std::string_view name(space + 1);
    if (!name.empty() && name.back() == '\n') {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        Log(LOG_ERR, "can't get workgroup name from file (1)\n");
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return -1;
    }
    CopyCut(name, szBuf, cbBuf);
    return 0;
}

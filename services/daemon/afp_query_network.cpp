// The transports the AFP server is configured for, from the first line of "/usr/zuvo/etc/afpd.conf" (its
// second and third words). Returns the mask (1 TCP, 2 DDP); -1 (0x0400 lock, 0x0900 open, 0x0500 release,
// or a first line of fewer than three words).
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::core;
using namespace zuvo::services::daemon;

namespace {

int ReadMask()
{
    UniqueFile fp(std::fopen("/usr/zuvo/etc/afpd.conf", "r"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    char line[256];
    if (std::fgets(line, sizeof line, fp.get()) == nullptr) {
        return -1;
    }
    std::vector<std::string_view> words;
    char *save = nullptr;
    for (char *w = ::strtok_r(line, " \t\n", &save); w != nullptr && words.size() < 3;
         w = ::strtok_r(nullptr, " \t\n", &save)) {
        words.emplace_back(w);
    }
    if (words.size() < 3) {
        return -1;
    }
    return (words[1] == "-tcp" ? 1 : 0) | (words[2] == "-ddp" ? 2 : 0);
}

} // namespace

int ZUVOAfpQueryNetwork(void)
{
    if (ZUVLCFileLock(kAppleLock | ZUVLC_LOCK_SHARED, 5) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_TIMEOUT);
        return -1;
    }
    const int mask = ReadMask();
    if (ZUVLCFileUnlock(kAppleLock) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNLOCK);
        return -1;
    }
    return mask;
}

// Reads the counter lines of "/proc/net/dev". Returns their number; -1 with 0x4000 on a read error.
#include <cstdio>
#include <cstring>

#include "services/net/net_internal.h"
#include "zuvocore/err.h"

namespace zuvo::services::net {

int NetDevParse(FILE *fp, ZUVO_NET_STAT *pStat, int nItem)
{
    char line[512];
    int n = 0;
    for (int header = 0; header < 2 && std::fgets(line, sizeof line, fp) != nullptr; header++) {
    }
    while (n < nItem && std::fgets(line, sizeof line, fp) != nullptr) {
        char *colon = std::strchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        *colon = '\0';
        const char *name = line + std::strspn(line, " \t");
        // Monitor-mode companions of wireless interfaces carry no traffic of their own.
        if (std::strstr(name, "mon.") != nullptr) {
            continue;
        }
        ZUVO_NET_STAT &entry = pStat[n++];
        entry = ZUVO_NET_STAT{};
        entry.marker = 1;
        std::snprintf(entry.szName, sizeof entry.szName, "%s", name);
        std::sscanf(colon + 1, "%lld %lld %*s %*s %*s %*s %*s %*s %lld %lld", &entry.rxBytes, &entry.rxPackets,
                    &entry.txBytes, &entry.txPackets);
    }
    if (std::ferror(fp)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return -1;
    }
    return n;
}

} // namespace zuvo::services::net

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

// Counts the lines of the process lister's wide listing that contain szName, other than those of a grep for
// it, and stores the leading pids of the first nMax in pPids. The count; -1 with 0x0D00 or 0x0A00 (the
// listing could not be read).
int ZUVLCPs(const char *szName, int *pPids, int nMax)
{
    ZUVLC_CHECK_ARG(szName != nullptr, -1);
    ZUVLC_CHECK_ARG(pPids != nullptr || nMax <= 0, -1);
    char *output = nullptr;
    if (zuvo::core::detail::RunProcessLister("-Iwww", &output) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    zuvo::core::UniqueMalloc<char> hold(output);
    std::string_view name(szName);
    std::string_view rest(output);
    int count = 0;
    int stored = 0;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.find(name) == std::string_view::npos || zuvo::core::detail::IsGrepLine(line, name)) {
            continue;
        }
        count++;
        // Only this line's own text: %d would pass over a line end to the next line's number.
        char head[32];
        size_t n = line.size() < sizeof(head) - 1 ? line.size() : sizeof(head) - 1;
        memcpy(head, line.data(), n);
        head[n] = '\0';
        int pid = 0;
        if (stored < nMax && std::sscanf(head, "%d", &pid) == 1) {
            pPids[stored++] = pid;
        }
    }
    return count;
}

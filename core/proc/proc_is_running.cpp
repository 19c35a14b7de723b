#include <cstdlib>
#include <string_view>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

// 1 when a line of the process lister's short listing that is no grep's contains szName, else 0.
int ZUVLCProcIsRunning(const char *szName)
{
    if (szName == nullptr) {
        return 0;
    }
    char *output = nullptr;
    if (zuvo::core::detail::RunProcessLister("-I", &output) != 0) {
        return 0;
    }
    zuvo::core::UniqueMalloc<char> hold(output);
    std::string_view rest(output);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.find(szName) != std::string_view::npos && line.find("grep") == std::string_view::npos) {
            return 1;
        }
    }
    return 0;
}
